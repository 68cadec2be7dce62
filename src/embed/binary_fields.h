// Fixed-width fields of object files, written and read in either byte order.
#pragma once

#include <cstdint>
#include <string>

namespace arraysrc::embed {

/// Appends the low `width` bytes of `value`, most significant first when `big_endian`.
inline void put_field(std::string& out, std::uint64_t value, int width, bool big_endian) {
  for (int i = 0; i < width; ++i) {
    const int shift = 8 * (big_endian ? width - 1 - i : i);
    out += static_cast<char>((value >> shift) & 0xff);
  }
}

/// Reads `width` bytes at `at`; false when they run past the end of `bytes`.
inline bool get_field(const std::string& bytes, std::uint64_t at, int width, bool big_endian,
                      std::uint64_t& value) {
  if (at > bytes.size() || bytes.size() - at < static_cast<std::uint64_t>(width)) return false;
  value = 0;
  for (int i = 0; i < width; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + (big_endian ? i : width - 1 - i)]);
    value = (value << 8) | byte;
  }
  return true;
}

/// Zeros up to the next multiple of `alignment` (a power of two).
inline void pad_to(std::string& out, std::uint64_t alignment, std::uint64_t base = 0) {
  while ((base + out.size()) % alignment != 0) out += '\0';
}

}  // namespace arraysrc::embed
