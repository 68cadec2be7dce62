// A COFF object file that holds bytes under one external symbol: what MSVC
// and clang-cl link in place of a data source, with no compiler involved.
#pragma once

#include <cstdint>
#include <string>

#include "arraysrc/byte_count.h"
#include "embed/byte_reader.h"
#include "embed/outputs.h"

namespace arraysrc::embed {

enum class coff_machine : std::uint16_t {
  x64 = 0x8664,
  x86 = 0x14c,
  arm64 = 0xaa64,
};

/// The machine named "x64", "x86" or "arm64"; false for any other name.
bool parse_coff_machine(const std::string& name, coff_machine& machine);

/// What goes into the object besides the bytes.
struct coff_layout {
  coff_machine machine = coff_machine::x64;
  std::string section = ".rdata";  // read-only initialised data
  byte_count alignment = 16;       // a power of two up to 8192
  std::string symbol;              // the C name; x86 objects get the leading underscore
};

/// The largest number of bytes one COFF section holds.
inline constexpr byte_count coff_largest_section = 0xffffffffLL;

/// The object's bytes before and after its section's `size` bytes of data:
/// the file header and the section header; the section's symbol with its
/// auxiliary record, the external symbol, on x86 `@feat.00`, and the string
/// table. False when one section can't hold `size` bytes.
bool coff_frame(const coff_layout& layout, byte_count size, std::string& head, std::string& tail);

/// Writes the object of everything `reader` has (every piece already open)
/// into `path`. The same bytes and layout always give the same object.
write_result write_coff_object(const std::string& path, byte_reader& reader, const coff_layout& layout,
                               const files::file_status& input);

}  // namespace arraysrc::embed
