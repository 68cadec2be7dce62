// The C source text that declares the input's bytes as an initialised array,
// and the writer that produces it incrementally.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "arraysrc/byte_count.h"

namespace arraysrc {

/// Entries per line of the generated array.
inline constexpr int entries_per_line = 12;

/// Bytes of output that the writer collects before handing them to the stream.
inline constexpr std::size_t writer_block_size = 1024 * 1024;

/// Formats the array text into a fixed block and hands it to `out` in large
/// writes. The only state carried from byte to byte is the entry count.
struct array_writer {
  std::FILE* out;
  std::FILE* previous;     // an earlier output to compare with, or null
  bool differs;            // the output so far differs from `previous`
  byte_count entry_count;  // ordinary entries written so far; the last one doesn't count
  bool closed;             // the closing "};" has been written
  bool failed;             // a write to `out` failed; nothing more is written
  std::size_t pending;     // bytes of `block` not yet handed to `out`
  char block[writer_block_size];
};

/// Sets `writer` up on `out` with the entry count at 0. When `previous` is
/// given, every block written is also compared with it, up to the first
/// difference.
void start_writer(array_writer& writer, std::FILE* out, std::FILE* previous = nullptr);

/// Writes the define line and the opening of the declaration for `name`.
/// `name` is used verbatim. Returns false once a write has failed.
bool write_header(array_writer& writer, const char* name, byte_count size);

/// Writes `text` in place of the define line and the declaration's opening,
/// for texts that declare the array their own way; it must end where the
/// first entry begins. Returns false once a write has failed.
bool write_opening(array_writer& writer, const char* text);

/// Writes one input byte as an entry: the last entry (closing the array) when
/// `is_last`, otherwise an ordinary entry followed by a line break after every
/// twelfth. Returns false once a write has failed.
bool write_byte(array_writer& writer, unsigned char value, bool is_last);

/// Writes `bytes` as consecutive entries, exactly as `write_byte` on each in
/// turn would, with the final one the last entry when `ends_input`.
bool write_bytes(array_writer& writer, std::span<const unsigned char> bytes,
                 bool ends_input);

/// Closes the declaration if no last entry did (an empty input gets a single
/// 0x00 placeholder), then hands everything pending to the stream and flushes
/// it. Returns false if any write or the flush failed.
bool finish_array(array_writer& writer);

/// After `finish_array`: true when `previous` held exactly the same text.
bool same_as_previous(array_writer& writer);

}  // namespace arraysrc
