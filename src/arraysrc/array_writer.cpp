#include "arraysrc/array_writer.h"

#include "arraysrc/previous_output.h"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstring>

namespace arraysrc {
namespace {

// Each slot holds an ordinary entry, "0xAB, ", padded to eight bytes so that it
// can be copied with one unaligned eight-byte move; the two padding bytes land
// in the block's slack and are overwritten by whatever comes next.
constexpr std::size_t entry_slot = 8;
constexpr std::size_t entry_width = 6;  // "0xAB, "
// The line break "\n    " is copied as an eight-byte slot too; the three
// bytes past it are overwritten by whatever comes next.
constexpr char line_break_slot[entry_slot] = {'\n', ' ', ' ', ' ', ' ', 0, 0, 0};
constexpr std::size_t line_break_width = 5;
constexpr char last_tail[] = " };\n";  // follows "0xAB" in the last entry
constexpr std::size_t last_width = 4 + sizeof last_tail - 1;
constexpr std::size_t full_line_width =
    entries_per_line * entry_width + line_break_width;
constexpr std::size_t line_slack = entry_slot - line_break_width;

using entry_table = std::array<std::array<char, entry_slot>, 256>;

constexpr entry_table make_entry_table() {
  constexpr char digits[] = "0123456789ABCDEF";
  entry_table table{};
  for (std::size_t value = 0; value < 256; ++value) {
    table[value] = {'0', 'x', digits[value >> 4], digits[value & 15], ',', ' ', 0, 0};
  }
  return table;
}

constexpr entry_table entries = make_entry_table();

// Compares what was just written with the same stretch of the previous
// output, until the first difference; after that it costs nothing.
void compare_with_previous(array_writer& writer, const char* text, std::size_t length) {
  if (!writer.differs && !continues_with(writer.previous, text, length)) writer.differs = true;
}

// Hands the block to the stream. After a failed write the writer stays failed
// and writes nothing more, so a broken output is never reported as complete.
bool spill(array_writer& writer) {
  if (writer.failed) return false;
  if (writer.pending != 0 &&
      std::fwrite(writer.block, 1, writer.pending, writer.out) != writer.pending) {
    writer.failed = true;
  }
  if (writer.previous != nullptr && !writer.failed) {
    compare_with_previous(writer, writer.block, writer.pending);
  }
  writer.pending = 0;
  return !writer.failed;
}

// Makes sure `needed` bytes fit behind the pending ones.
inline bool make_room(array_writer& writer, std::size_t needed) {
  if (writer.pending + needed <= writer_block_size) return true;
  return spill(writer);
}

// Appends text of any length, spilling as often as it takes (a long array name
// may be larger than the block).
bool append(array_writer& writer, const char* text, std::size_t length) {
  while (length > 0) {
    if (writer.pending == writer_block_size && !spill(writer)) return false;
    std::size_t piece = writer_block_size - writer.pending;
    if (piece > length) piece = length;
    std::memcpy(writer.block + writer.pending, text, piece);
    writer.pending += piece;
    text += piece;
    length -= piece;
  }
  return true;
}

bool append(array_writer& writer, const char* text) {
  return append(writer, text, std::strlen(text));
}

inline bool put_ordinary(array_writer& writer, unsigned char value) {
  if (!make_room(writer, entry_width + entry_slot)) return false;
  char* at = writer.block + writer.pending;
  std::memcpy(at, entries[value].data(), entry_slot);
  writer.pending += entry_width;
  ++writer.entry_count;
  if (writer.entry_count % entries_per_line == 0) {
    std::memcpy(at + entry_width, line_break_slot, entry_slot);
    writer.pending += line_break_width;
  }
  return true;
}

inline bool put_last(array_writer& writer, unsigned char value) {
  if (!make_room(writer, entry_slot)) return false;
  char* at = writer.block + writer.pending;
  std::memcpy(at, entries[value].data(), 4);
  std::memcpy(at + 4, last_tail, sizeof last_tail - 1);
  writer.pending += last_width;
  writer.closed = true;
  return true;
}

// `lines` full lines of twelve ordinary entries and their line breaks: the
// bulk of any large input, so it runs with no checks inside. The caller makes
// sure the block holds them plus `line_slack`.
inline void put_full_lines(char* at, const unsigned char* values, std::size_t lines) {
  for (; lines > 0; --lines) {
    for (int i = 0; i < entries_per_line; ++i) {
      std::memcpy(at + i * entry_width, entries[values[i]].data(), entry_slot);
    }
    std::memcpy(at + entries_per_line * entry_width, line_break_slot, entry_slot);
    at += full_line_width;
    values += entries_per_line;
  }
}

}  // namespace

void start_writer(array_writer& writer, std::FILE* out, std::FILE* previous) {
  writer.out = out;
  writer.previous = previous;
  writer.differs = false;
  writer.entry_count = 0;
  writer.closed = false;
  writer.failed = false;
  writer.pending = 0;
}

bool write_header(array_writer& writer, const char* name, byte_count size) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%" PRIdMAX, static_cast<std::intmax_t>(size));
  return append(writer, "#define ") && append(writer, name) &&
         append(writer, "_SIZE ") && append(writer, digits) &&
         append(writer, "\nstatic const unsigned char ") && append(writer, name) &&
         append(writer, "[] = {\n    ");
}

bool write_opening(array_writer& writer, const char* text) { return append(writer, text); }

bool write_byte(array_writer& writer, unsigned char value, bool is_last) {
  if (writer.failed) return false;
  return is_last ? put_last(writer, value) : put_ordinary(writer, value);
}

bool write_bytes(array_writer& writer, std::span<const unsigned char> bytes,
                 bool ends_input) {
  if (writer.failed) return false;
  if (bytes.empty()) return true;
  const unsigned char* next = bytes.data();
  std::size_t ordinary = ends_input ? bytes.size() - 1 : bytes.size();

  while (ordinary > 0 && writer.entry_count % entries_per_line != 0) {
    if (!put_ordinary(writer, *next++)) return false;
    --ordinary;
  }
  // Now at the start of a line: as many whole lines as the block holds at once.
  std::size_t lines = ordinary / entries_per_line;
  ordinary %= entries_per_line;
  while (lines > 0) {
    if (!make_room(writer, full_line_width + line_slack)) return false;
    std::size_t fit = (writer_block_size - line_slack - writer.pending) / full_line_width;
    if (fit > lines) fit = lines;
    put_full_lines(writer.block + writer.pending, next, fit);
    const std::size_t values = fit * entries_per_line;
    writer.pending += fit * full_line_width;
    writer.entry_count += static_cast<byte_count>(values);
    next += values;
    lines -= fit;
  }
  while (ordinary > 0) {
    if (!put_ordinary(writer, *next++)) return false;
    --ordinary;
  }
  return ends_input ? put_last(writer, *next) : true;
}

bool finish_array(array_writer& writer) {
  // "{ }" is no valid initializer in strict C, so an empty input gets one
  // placeholder entry; its define line still says 0.
  if (!writer.closed && !writer.failed) {
    if (!append(writer, "0x00 };\n")) return false;
    writer.closed = true;
  }
  if (!spill(writer)) return false;
  if (std::fflush(writer.out) != 0) writer.failed = true;
  return !writer.failed;
}

bool same_as_previous(array_writer& writer) {
  // Equal so far, and the previous output has nothing more.
  return writer.previous != nullptr && !writer.failed && !writer.differs && at_end(writer.previous);
}

}  // namespace arraysrc
