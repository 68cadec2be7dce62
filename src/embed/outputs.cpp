#include "embed/outputs.h"

#include "arraysrc/chunk_stream.h"
#include "files/messages.h"

namespace arraysrc::embed {

using namespace files;

namespace {

write_result committed(output_file& output, bool unchanged) {
  return commit_output(output, unchanged) ? write_result::written : write_result::failed;
}

}  // namespace

std::uint64_t hash_bytes(std::uint64_t hash, const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3u;
  }
  return hash;
}

write_result write_text(const std::string& path, const std::string& text, const file_status& input) {
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, input); opened != write_result::written) return opened;
  if (!write_piece(pieces, reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
    return write_result::failed;
  }
  return finish_pieces(pieces);
}

write_result write_array_text(const std::string& path, input_file& input, const std::string& name,
                              const std::string& opening) {
  output_file output = plan_output(path);
  if (!open_output(output, input.identity)) return write_result::not_opened;
  bool unchanged = false;
  if (write_array(output, input, name, unchanged, opening.empty() ? nullptr : opening.c_str()) != stream_result::done) {
    discard_output(output);
    return write_result::failed;
  }
  return committed(output, unchanged);
}

write_result begin_pieces(piecewise_output& pieces, const std::string& path, const file_status& input) {
  pieces.output = plan_output(path);
  if (!open_output(pieces.output, input)) return write_result::not_opened;
  pieces.same = static_cast<bool>(pieces.output.previous);
  pieces.hash = hash_start;
  pieces.written = 0;
  return write_result::written;
}

bool write_piece(piecewise_output& pieces, const unsigned char* bytes, std::size_t length) {
  if (length == 0) return true;
  if (std::fwrite(bytes, 1, length, pieces.output.stream.get()) != length) {
    discard_output(pieces.output);
    return false;
  }
  if (pieces.hashing) pieces.hash = hash_bytes(pieces.hash, bytes, length);
  pieces.same = pieces.same && continues_with(pieces.output.previous.get(), reinterpret_cast<const char*>(bytes), length);
  pieces.written += static_cast<byte_count>(length);
  return true;
}

write_result copy_piece(piecewise_output& pieces, std::FILE* in, byte_count size) {
  for (byte_count left = size; left > 0;) {
    const std::size_t want = left < static_cast<byte_count>(buffer_size) ? static_cast<std::size_t>(left) : buffer_size;
    if (std::fread(buffer, 1, want, in) != want) {
      discard_output(pieces.output);
      return write_result::read_failed;
    }
    if (!write_piece(pieces, buffer, want)) return write_result::failed;
    left -= static_cast<byte_count>(want);
  }
  return write_result::written;
}

write_result finish_pieces(piecewise_output& pieces) {
  return committed(pieces.output, pieces.same && at_end(pieces.output.previous.get()));
}

write_result write_framed_copy(const std::string& path, input_file& input, const std::string& head,
                               bool zero_after, const std::string& tail, std::uint64_t* hash) {
  static const unsigned char zero = 0;
  piecewise_output pieces;
  if (const write_result opened = begin_pieces(pieces, path, input.identity); opened != write_result::written) {
    return opened;
  }
  pieces.hashing = hash != nullptr;
  if (!write_piece(pieces, reinterpret_cast<const unsigned char*>(head.data()), head.size())) {
    return write_result::failed;
  }
  std::rewind(input.stream.get());
  if (const write_result copied = copy_piece(pieces, input.stream.get(), input.size); copied != write_result::written) {
    return copied;
  }
  if ((zero_after && !write_piece(pieces, &zero, 1)) ||
      !write_piece(pieces, reinterpret_cast<const unsigned char*>(tail.data()), tail.size())) {
    return write_result::failed;
  }
  if (hash != nullptr) *hash = pieces.hash;
  return finish_pieces(pieces);
}

int reported(const std::string& program, const std::string& path, write_result result, const std::string& input) {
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

}  // namespace arraysrc::embed
