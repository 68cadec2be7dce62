// A COFF object file that holds bytes under one external symbol: what MSVC
// and clang-cl link in place of a data source, with no compiler involved.
#pragma once

#include <cstdint>
#include <string>

#include "arraysrc/array_writer.h"
#include "embed/outputs.h"
#include "files/input_file.h"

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
  bool zero_after = false;         // one zero byte follows the bytes
};

/// The largest number of bytes one COFF section holds.
inline constexpr byte_count coff_largest_section = 0xffffffffLL;

/// Writes the object into `path`: the file header, one section of all of
/// `input` (from its start, then the zero byte when asked), its symbol with
/// the auxiliary record, the external symbol and, on x86, `@feat.00`.
/// The same bytes and layout always give the same object.
write_result write_coff_object(const std::string& path, files::input_file& input, const coff_layout& layout);

}  // namespace arraysrc::embed
