#include "cli/driver.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "arraysrc/array_writer.h"
#include "arraysrc/chunk_stream.h"
#include "files/messages.h"
#include "files/output_file.h"

namespace arraysrc::cli {

using namespace files;

namespace {

// Writes the array text of all of `input`, named `name`, into the opened
// output, and sets `unchanged` when OutFile already held exactly that text.
stream_result write_array(output_file& output, input_file& input, const std::string& name, bool& unchanged) {
  // Large enough for the output block; static so that it stays off the stack.
  static array_writer writer;
  // The writer hands over its own large blocks; a stream buffer would only
  // split them into more, smaller writes.
  (void)std::setvbuf(output.stream.get(), nullptr, _IONBF, 0);
  // From the first byte, also when the input was read before.
  std::rewind(input.stream.get());
  start_writer(writer, output.stream.get(), output.previous.get());
  const bool opened = write_header(writer, name.c_str(), input.size);
  stream_result result = opened
                             ? stream_bytes(input.stream.get(), writer, input.size)
                             : stream_result::write_failed;
  if (result == stream_result::done && !finish_array(writer)) result = stream_result::write_failed;
  unchanged = result == stream_result::done && same_as_previous(writer);
  return result;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
  const std::string program = program_name(arguments, "arraysrc");
  if (arguments.size() != 4) {
    std::fprintf(stderr, "Usage: %s [InFile] [OutFile] [Name]\n", program.c_str());
    return status_usage;
  }
  const std::string& in_path = arguments[1];
  const std::string& out_path = arguments[2];
  const std::string& name = arguments[3];

  // Opening a FIFO waits for its writer, which never comes when OutFile
  // names the same FIFO: such an input is refused before it is opened.
  const file_status named_input = status_of(in_path);
  if (named_input.kind == file_kind::other && same_file(named_input, status_of(out_path))) {
    return fail(program, "can't open output file", out_path, status_output_not_opened);
  }

  input_file input;
  if (const int status = open_input_or_fail(program, in_path, input); status != status_success) return status;

  output_file output = plan_output(out_path);
  // Into standard output, the progress lines would land inside the array.
  const bool report = output.mode != output_mode::standard_output;
  if (report) {
    std::printf("input file: %s, %" PRId64 " bytes\n", in_path.c_str(), input.size);
    // Each line goes out as it is printed: a reader that has gone stops the
    // run here, before OutFile is touched, and merged logs keep their order.
    (void)std::fflush(stdout);
  }
  if (!open_output(output, input.identity)) {
    return fail(program, "can't open output file", out_path, status_output_not_opened);
  }
  if (report) {
    std::printf("output file: %s\n", out_path.c_str());
    (void)std::fflush(stdout);
  }
  bool unchanged = false;
  const stream_result result = write_array(output, input, name, unchanged);
  if (result == stream_result::read_failed) {
    discard_output(output);
    return fail(program, "can't read source file", in_path, status_io_failed);
  }
  // Everything needed has been read; a failed close of the input changes nothing.
  (void)input.stream.close();
  if (result == stream_result::write_failed) {
    discard_output(output);
    return fail(program, "can't write output file", out_path, status_io_failed);
  }
  // The close is the last chance for data to fail to reach the file.
  if (!commit_output(output, unchanged)) {
    return fail(program, "can't write output file", out_path, status_io_failed);
  }
  return status_success;
}

}  // namespace arraysrc::cli
