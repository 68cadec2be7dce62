#include "arraysrc/chunk_stream.h"

#include <span>

namespace arraysrc {

unsigned char buffer[buffer_size];

stream_result stream_bytes(std::FILE* in, array_writer& writer, byte_count size) {
  byte_count remaining = size;
  while (remaining > 0) {
    std::size_t chunk = buffer_size;
    if (remaining >= static_cast<byte_count>(buffer_size)) {
      remaining -= static_cast<byte_count>(buffer_size);
    } else {
      chunk = static_cast<std::size_t>(remaining);
      remaining = 0;
    }
    // A short read means the input shrank after it was measured or a read
    // failed; converting on would write entries the input never held.
    if (std::fread(buffer, 1, chunk, in) != chunk) return stream_result::read_failed;
    if (!write_bytes(writer, std::span<const unsigned char>(buffer, chunk), remaining == 0)) {
      return stream_result::write_failed;
    }
  }
  return stream_result::done;
}

}  // namespace arraysrc
