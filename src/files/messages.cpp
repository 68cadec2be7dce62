/*
 * Prints each failure as one line on standard error and returns the exit status that goes with it.
 * refuse always returns status_usage, fail returns whatever status it is handed, and input_failure
 * maps each input_result from open_input onto fail. open_input_or_fail chains open_input into
 * input_failure, so a caller only compares one int with status_success.
 */
#include "files/messages.h"

#include <cstdio>

namespace arraysrc::files {

std::string program_name(const std::vector<std::string>& arguments, const char* fallback) {
  return (!arguments.empty() && !arguments[0].empty()) ? arguments[0] : fallback;
}

int refuse(const std::string& program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
  return status_usage;
}

int fail(const std::string& program, const char* message, const std::string& path, int status) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), message, path.c_str());
  return status;
}

int open_input_or_fail(const std::string& program, const std::string& path, input_file& input) {
  return input_failure(program, path, open_input(path, input), input);
}

int input_failure(const std::string& program, const std::string& path, input_result result, const input_file& input) {
  switch (result) {
    case input_result::opened:
      break;
    case input_result::not_opened:
      return fail(program, "can't open source file", path, status_input_not_opened);
    case input_result::read_failed:
      return fail(program, "can't read source file", path, status_io_failed);
    case input_result::temporary_failed:
      // The temporary folder is named instead of `path`, because it was writing the copy that
      // failed.
      return fail(program, "can't write temporary file", input.temporary_folder, status_io_failed);
  }
  return status_success;
}

}  // namespace arraysrc::files
