// arraysrc-embed: what the arraysrc_embed build rules run. From one input it
// writes the header the user includes and the files beside it, quietly,
// each replaced in one step and left untouched when its text would not
// change, so that nothing that includes it recompiles for nothing:
//
//   arraysrc-embed auto|array|object InFile Header Name [Symbol DataSource]
//
// auto:   Header uses #embed on a copy of the input where the compiler has
//         it, else includes the tool's text; both sit beside Header.
// array:  Header is the tool's text, exactly as `arraysrc` writes it.
// object: Header declares the array under the assembler name Symbol, and
//         DataSource defines it once (.incbin of the copy, or the tool's text).
#include <cstdio>
#include <string>
#include <vector>

#include "arraysrc/array_writer.h"
#include "arraysrc/chunk_stream.h"
#include "cli/driver.h"
#include "cli/file_system.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "embed/embed_text.h"

namespace {

using namespace arraysrc;
using namespace arraysrc::cli;
using namespace arraysrc::embed;

enum class write_result { written, not_opened, failed };

write_result committed(output_file& output, bool unchanged) {
  return commit_output(output, unchanged) ? write_result::written : write_result::failed;
}

// Writes `text` as the whole of `path`, or leaves `path` untouched when it
// holds exactly that already.
write_result write_text(const std::string& path, const std::string& text, const file_status& input) {
  output_file output = plan_output(path);
  if (!open_output(output, input)) return write_result::not_opened;
  if (std::fwrite(text.data(), 1, text.size(), output.stream.get()) != text.size()) {
    discard_output(output);
    return write_result::failed;
  }
  const bool unchanged = output.previous && continues_with(output.previous.get(), text.data(), text.size()) &&
                         at_end(output.previous.get());
  return committed(output, unchanged);
}

// Copies the input into `path`, hashing it on the way.
write_result write_copy(const std::string& path, input_file& input, std::uint64_t& hash) {
  output_file output = plan_output(path);
  if (!open_output(output, input.identity)) return write_result::not_opened;
  std::rewind(input.stream.get());
  hash = hash_start;
  bool same = static_cast<bool>(output.previous);
  for (byte_count left = input.size; left > 0;) {
    const std::size_t want = left < static_cast<byte_count>(buffer_size) ? static_cast<std::size_t>(left) : buffer_size;
    if (std::fread(buffer, 1, want, input.stream.get()) != want ||
        std::fwrite(buffer, 1, want, output.stream.get()) != want) {
      discard_output(output);
      return write_result::failed;
    }
    hash = hash_bytes(hash, buffer, want);
    same = same && continues_with(output.previous.get(), reinterpret_cast<const char*>(buffer), want);
    left -= static_cast<byte_count>(want);
  }
  return committed(output, same && at_end(output.previous.get()));
}

// Writes the tool's own text for the input into `path`.
write_result write_array_text(const std::string& path, input_file& input, const std::string& name) {
  output_file output = plan_output(path);
  if (!open_output(output, input.identity)) return write_result::not_opened;
  bool unchanged = false;
  if (write_array(output, input, name, unchanged) != stream_result::done) {
    discard_output(output);
    return write_result::failed;
  }
  return committed(output, unchanged);
}

// The status of one file's writing, with its message when it failed.
int reported(const std::string& program, const std::string& path, write_result result) {
  switch (result) {
    case write_result::written:
      return status_success;
    case write_result::not_opened:
      return fail(program, "can't open output file", path, status_output_not_opened);
    case write_result::failed:
      break;
  }
  return fail(program, "can't write output file", path, status_io_failed);
}

std::string base_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

int run_embed(const std::vector<std::string>& arguments) {
  const std::string program = program_name(arguments, "arraysrc-embed");
  const std::string mode_name = arguments.size() > 1 ? arguments[1] : "";
  const embed_mode mode = mode_name == "object" ? embed_mode::object
                          : mode_name == "array" ? embed_mode::array
                                                 : embed_mode::automatic;
  const std::size_t expected = mode == embed_mode::object ? 7 : 5;
  if (arguments.size() != expected || (mode_name != "auto" && mode_name != "array" && mode_name != "object")) {
    std::fprintf(stderr, "Usage: %s auto|array|object InFile Header Name [Symbol DataSource]\n", program.c_str());
    return status_usage;
  }
  const std::string& header = arguments[3];
  const std::string bytes_path = header + bytes_suffix;
  const std::string array_path = header + array_suffix;
  embedded_data data;
  data.name = arguments[4];
  data.header_name = base_name(header);

  input_file input;
  if (const int status = open_input_or_fail(program, arguments[2], input); status != status_success) return status;
  data.size = input.size;

  if (mode == embed_mode::array) {
    const int status = reported(program, header, write_array_text(header, input, data.name));
    if (status != status_success) return status;
    (void)remove_if_present(bytes_path);
    (void)remove_if_present(array_path);
    return status_success;
  }
  // Side files first, so that a header never names a file not yet there.
  int status = reported(program, bytes_path, write_copy(bytes_path, input, data.hash));
  if (status == status_success) status = reported(program, array_path, write_array_text(array_path, input, data.name));
  if (status != status_success) return status;
  if (mode == embed_mode::automatic) {
    return reported(program, header, write_text(header, embed_header(data), input.identity));
  }
  const std::string& symbol = arguments[5];
  const std::string& data_source = arguments[6];
  status = reported(program, header, write_text(header, object_header(data, symbol), input.identity));
  if (status != status_success) return status;
  return reported(program, data_source, write_text(data_source, object_source(data, symbol, bytes_path), input.identity));
}

}  // namespace

int main(int argc, char* argv[]) {
  prepare_process();
  return run_embed(utf8_arguments(argc, argv));
}
