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
#include <cstring>
#include <string>
#include <utility>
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

write_result finished(bool committed) { return committed ? write_result::written : write_result::failed; }

// Large enough for the output block; static so that it stays off the stack.
array_writer writer;

// True when `previous` holds exactly `length` bytes equal to `text`, from
// where it stands.
bool holds_exactly(std::FILE* previous, const char* text, std::size_t length) {
  static char earlier[64 * 1024];
  while (length > 0) {
    const std::size_t piece = length < sizeof earlier ? length : sizeof earlier;
    if (std::fread(earlier, 1, piece, previous) != piece || std::memcmp(earlier, text, piece) != 0) {
      return false;
    }
    text += piece;
    length -= piece;
  }
  return true;
}

bool at_end(std::FILE* previous) { return std::fgetc(previous) == EOF; }

// Writes `text` as the whole of `path`, or leaves `path` untouched when it
// holds exactly that already.
write_result write_text(const std::string& path, const std::string& text, const file_status& input) {
  output_file output = plan_output(path);
  if (!open_output(output, input)) return write_result::not_opened;
  if (std::fwrite(text.data(), 1, text.size(), output.stream.get()) != text.size()) {
    discard_output(output);
    return write_result::failed;
  }
  const bool unchanged = output.previous && holds_exactly(output.previous.get(), text.data(), text.size()) &&
                         at_end(output.previous.get());
  return finished(commit_output(output, unchanged));
}

// Copies the input into `path`, hashing it on the way.
write_result write_copy(const std::string& path, input_file& input, std::uint64_t& hash) {
  output_file output = plan_output(path);
  if (!open_output(output, input.identity)) return write_result::not_opened;
  std::rewind(input.stream.get());
  hash = hash_start;
  bool same = static_cast<bool>(output.previous);
  byte_count left = input.size;
  while (left > 0) {
    const std::size_t want = left < static_cast<byte_count>(buffer_size) ? static_cast<std::size_t>(left) : buffer_size;
    if (std::fread(buffer, 1, want, input.stream.get()) != want ||
        std::fwrite(buffer, 1, want, output.stream.get()) != want) {
      discard_output(output);
      return write_result::failed;
    }
    hash = hash_bytes(hash, buffer, want);
    same = same && holds_exactly(output.previous.get(), reinterpret_cast<const char*>(buffer), want);
    left -= static_cast<byte_count>(want);
  }
  return finished(commit_output(output, same && at_end(output.previous.get())));
}

// Writes the tool's own text for the input into `path`.
write_result write_array(const std::string& path, input_file& input, const std::string& name) {
  output_file output = plan_output(path);
  if (!open_output(output, input.identity)) return write_result::not_opened;
  // The writer hands over its own large blocks.
  (void)std::setvbuf(output.stream.get(), nullptr, _IONBF, 0);
  std::rewind(input.stream.get());
  start_writer(writer, output.stream.get(), output.previous.get());
  stream_result result = write_header(writer, name.c_str(), input.size)
                             ? stream_bytes(input.stream.get(), writer, input.size)
                             : stream_result::write_failed;
  if (result == stream_result::done && !finish_array(writer)) result = stream_result::write_failed;
  if (result != stream_result::done) {
    discard_output(output);
    return write_result::failed;
  }
  return finished(commit_output(output, same_as_previous(writer)));
}

std::string base_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

int fail(const std::string& program, const char* message, const std::string& path, int status) {
  std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), message, path.c_str());
  return status;
}

int run_embed(const std::vector<std::string>& arguments) {
  const std::string program = (!arguments.empty() && !arguments[0].empty()) ? arguments[0] : "arraysrc-embed";
  const std::string mode_name = arguments.size() > 1 ? arguments[1] : "";
  const embed_mode mode = mode_name == "object" ? embed_mode::object
                          : mode_name == "array" ? embed_mode::array
                                                 : embed_mode::automatic;
  const std::size_t expected = mode == embed_mode::object ? 7 : 5;
  if (arguments.size() != expected || (mode_name != "auto" && mode_name != "array" && mode_name != "object")) {
    std::fprintf(stderr, "Usage: %s auto|array|object InFile Header Name [Symbol DataSource]\n", program.c_str());
    return status_usage;
  }
  const std::string& in_path = arguments[2];
  const std::string& header = arguments[3];
  embedded_data data;
  data.name = arguments[4];
  data.bytes_file = base_name(header) + bytes_suffix;
  data.array_file = base_name(header) + array_suffix;
  const std::string bytes_path = header + bytes_suffix;
  const std::string array_path = header + array_suffix;

  input_file input;
  switch (open_input(in_path, input)) {
    case input_result::opened:
      break;
    case input_result::not_opened:
      return fail(program, "can't open source file", in_path, status_input_not_opened);
    case input_result::read_failed:
      return fail(program, "can't read source file", in_path, status_io_failed);
    case input_result::temporary_failed:
      return fail(program, "can't write temporary file", input.temporary_folder, status_io_failed);
  }
  data.size = input.size;

  // Side files first, so that a header never names a file not yet there.
  std::vector<std::pair<std::string, write_result>> results;
  if (mode == embed_mode::array) {
    results.emplace_back(header, write_array(header, input, data.name));
    if (results.back().second == write_result::written) {
      (void)remove_if_present(bytes_path);
      (void)remove_if_present(array_path);
    }
  } else {
    results.emplace_back(bytes_path, write_copy(bytes_path, input, data.hash));
    if (results.back().second == write_result::written) {
      results.emplace_back(array_path, write_array(array_path, input, data.name));
    }
    if (results.back().second == write_result::written && mode == embed_mode::automatic) {
      results.emplace_back(header, write_text(header, embed_header(data), input.identity));
    }
    if (results.back().second == write_result::written && mode == embed_mode::object) {
      const std::string& symbol = arguments[5];
      const std::string& data_source = arguments[6];
      results.emplace_back(header, write_text(header, object_header(data, symbol), input.identity));
      if (results.back().second == write_result::written) {
        results.emplace_back(data_source, write_text(data_source, object_source(data, symbol, bytes_path, base_name(header)),
                                                     input.identity));
      }
    }
  }
  const auto& [path, result] = results.back();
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

}  // namespace

int main(int argc, char* argv[]) {
  prepare_process();
  return run_embed(utf8_arguments(argc, argv));
}
