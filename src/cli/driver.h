// The command line: arguments, messages, exit statuses, the sequence of steps.
#pragma once

#include <string>
#include <vector>

#include "cli/input_file.h"

namespace arraysrc::cli {

enum exit_status : int {
  status_success = 0,
  status_usage = 1,              // not exactly three arguments
  status_input_not_opened = 2,   // InFile can't be opened (or is a directory)
  status_output_not_opened = 3,  // OutFile can't be opened (or is the input itself)
  status_io_failed = 4,          // a read or write failed after both were opened
};

/// The invocation name to print: arguments[0], or `fallback` when the
/// caller passed none (the kernel may hand over an empty argv[0]).
std::string program_name(const std::vector<std::string>& arguments, const char* fallback);

/// Prints "<program>: <message>: <path>" on standard error; returns `status`.
int fail(const std::string& program, const char* message, const std::string& path, int status);

/// Opens and measures `path` into `input`. Returns status_success, or prints
/// why it failed and returns that status.
int open_input_or_fail(const std::string& program, const std::string& path, input_file& input);

/// Converts arguments[1] into array source in arguments[2] named
/// arguments[3], printing the progress lines and any failure message.
/// Returns the exit status; a failed run leaves OutFile as it was.
int run(const std::vector<std::string>& arguments);

}  // namespace arraysrc::cli
