// Moving the input's bytes to the writer through one fixed read buffer.
#pragma once

#include <cstddef>
#include <cstdio>

#include "arraysrc/array_writer.h"

namespace arraysrc {

/// Size of the one read buffer; the input passes through it a chunk at a time.
inline constexpr std::size_t buffer_size = 8192;

/// The only storage for input data, whatever the input's size.
extern unsigned char buffer[buffer_size];

enum class stream_result {
  done,          // all `size` bytes were written as entries
  read_failed,   // the input delivered fewer than `size` bytes, or a read failed
  write_failed,  // the writer could not write to its stream
};

/// Reads exactly `size` bytes of `in` from its current position through
/// `buffer` and hands them to `writer` in order, the final one as the last
/// entry. Stops at the first short read or failed write. Reads nothing when
/// `size` is 0.
stream_result stream_bytes(std::FILE* in, array_writer& writer, byte_count size);

}  // namespace arraysrc
