/*
 * Writes output files, either as a run of pieces or as array text, and tells the commit whether
 * the new bytes equal what the path held before. A piecewise write runs begin_pieces, then any
 * number of write_piece or write_read_bytes calls, then finish_pieces, and each piece is compared
 * with the previous file's stream as it is written. Any failure discards the output at once, so
 * callers only pass the result on. reported turns a result into a message and an exit status.
 */
#include "embed/outputs.h"

#include <cstdio>

#include "arraysrc/array_writer.h"
#include "arraysrc/previous_output.h"
#include "files/messages.h"

namespace arraysrc::embed {

using namespace files;

namespace {

write_result committed(output_file& output, bool unchanged) {
  // `unchanged` tells commit_output that the new bytes match the previous file; a failed commit
  // counts as a write failure.
  return commit_output(output, unchanged) ? write_result::written : write_result::failed;
}

write_result read_failure(output_file& output) {
  // A source that could not be read in full discards the partly written output and is reported as
  // a read failure, not a write failure.
  discard_output(output);
  return write_result::read_failed;
}

}  // namespace

write_result begin_pieces(piecewise_output& pieces, const std::string& path, const file_status& input) {
  pieces.output = plan_output(path);
  if (!open_output(pieces.output, input)) return write_result::not_opened;
  // Large writes, however small the pieces: a buffer given with its size,
  // since glibc sizes one it allocates by the file system's block.
  constexpr std::size_t buffer_size = 1 << 20;
  // The buffers are kept in `pieces` beside the streams, since setvbuf leaves the stream using a
  // caller's buffer until the stream is closed.
  pieces.buffer = std::make_unique<char[]>(buffer_size);
  (void)std::setvbuf(pieces.output.stream.get(), pieces.buffer.get(), _IOFBF, buffer_size);
  if (pieces.output.previous) {
    pieces.previous_buffer = std::make_unique<char[]>(buffer_size);
    (void)std::setvbuf(pieces.output.previous.get(), pieces.previous_buffer.get(), _IOFBF, buffer_size);
  }
  // The comparison starts true only when a previous file was opened; with none, the output always
  // counts as changed.
  pieces.same = static_cast<bool>(pieces.output.previous);
  return write_result::written;
}

bool write_piece(piecewise_output& pieces, std::span<const unsigned char> bytes) {
  if (bytes.empty()) return true;
  if (std::fwrite(bytes.data(), 1, bytes.size(), pieces.output.stream.get()) != bytes.size()) {
    discard_output(pieces.output);
    return false;
  }
  // Once a piece differs, `same` stays false and && skips continues_with for the pieces after it.
  pieces.same = pieces.same && continues_with(pieces.output.previous.get(),
                                              reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

bool write_piece(piecewise_output& pieces, const std::string& text) {
  return write_piece(pieces, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

write_result write_read_bytes(piecewise_output& pieces, byte_reader& reader) {
  std::span<const unsigned char> bytes;
  while (next_bytes(reader, bytes)) {
    if (!write_piece(pieces, bytes)) return write_result::failed;
  }
  // next_bytes stops both at the end and on an error; only the done state counts as a full read.
  return reader.state == read_state::done ? write_result::written : read_failure(pieces.output);
}

write_result finish_pieces(piecewise_output& pieces) {
  // Equal only if every piece matched and nothing of the previous file is left: a previous "abc"
  // against a new "ab" matches piece by piece but is not at its end, so it counts as changed.
  return committed(pieces.output, pieces.same && at_end(pieces.output.previous.get()));
}

write_result write_framed(const std::string& path, const std::string& head, byte_reader& reader,
                          const std::string& tail, const files::file_status& input) {
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, input); opened != write_result::written) return opened;
  if (!write_piece(pieces, head)) return write_result::failed;
  if (const write_result copied = write_read_bytes(pieces, reader); copied != write_result::written) return copied;
  if (!write_piece(pieces, tail)) return write_result::failed;
  return finish_pieces(pieces);
}

write_result write_text(const std::string& path, const std::string& text, const file_status& input) {
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, input); opened != write_result::written) return opened;
  if (!write_piece(pieces, text)) return write_result::failed;
  return finish_pieces(pieces);
}

write_result write_copy(const std::string& path, byte_reader& reader, const file_status& input) {
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, input); opened != write_result::written) return opened;
  if (const write_result copied = write_read_bytes(pieces, reader); copied != write_result::written) return copied;
  return finish_pieces(pieces);
}

write_result write_array_text(const std::string& path, byte_reader& reader, byte_count size,
                              const std::string& name, const std::string& opening, const file_status& input) {
  // Large enough for the output block; static so that it stays off the stack.
  static array_writer writer;
  output_file output = plan_output(path);
  if (!open_output(output, input)) return write_result::not_opened;
  // The writer hands over its own large blocks; a stream buffer would only
  // split them into more, smaller writes.
  (void)std::setvbuf(output.stream.get(), nullptr, _IONBF, 0);
  start_writer(writer, output.stream.get(), output.previous.get());
  bool written = opening.empty() ? write_header(writer, name.c_str(), size) : write_opening(writer, opening.c_str());
  std::span<const unsigned char> bytes;
  while (written && next_bytes(reader, bytes)) {
    // The flag marks the block that brings the position to `size`, the count given to
    // write_header.
    written = write_bytes(writer, bytes, reader.position == size);
  }
  // The read must end exactly at `size`; a read error, or a source that ended before it, is a read
  // failure.
  if (written && (reader.state != read_state::done || reader.position != size)) return read_failure(output);
  if (!written || !finish_array(writer)) {
    discard_output(output);
    return write_result::failed;
  }
  // The writer compared against output.previous itself, as passed to start_writer.
  return committed(output, same_as_previous(writer));
}

int reported(const std::string& program, const std::string& path, write_result result, const std::string& input) {
  // write_result::failed is handled after the switch, so every path returns a status.
  switch (result) {
    case write_result::written:
      return status_success;
    case write_result::not_opened:
      return fail(program, "can't open output file", path, status_output_not_opened);
    case write_result::read_failed:
      return fail(program, "can't read source file", input, status_io_failed);
    case write_result::failed:
      break;
  }
  return fail(program, "can't write output file", path, status_io_failed);
}

bool read_text(const std::string& path, std::string& text) {
  // Appends to `text` without clearing it; false if the file can't be opened or a read error
  // occurred, with what was read so far kept.
  files::file_handle file(files::open_for_reading(path));
  if (!file) return false;
  char piece[65536];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file.get())) > 0;) text.append(piece, got);
  return !std::ferror(file.get());
}


}  // namespace arraysrc::embed
