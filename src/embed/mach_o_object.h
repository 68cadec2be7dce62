// A 64-bit Mach-O object that holds bytes under one private external symbol,
// for the target a compiler's own object describes: what Apple's toolchains
// link in place of a data source, with no compiler or assembler involved.
#pragma once

#include <string>

#include "arraysrc/byte_count.h"
#include "embed/layout.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

/// True when `section` is "" (`__TEXT,__const`) or "segment,section" with
/// both names of 1 to 16 characters: all a Mach-O object can name.
bool is_mach_o_section(const std::string& section);

/// What Mach-O can't take of a symbol and a section: a symbol that begins
/// with 'L', which Apple's assembler and linker take for a local label, and a
/// section that is no "segment,section"; "" when both are fine.
std::string mach_o_problem(const std::string& symbol, const std::string& section);

/// The object's bytes before its `size` bytes of data (the header, the load
/// commands, the symbol and its name, padding) and after them (nothing).
/// False for a section Mach-O can't name.
bool mach_o_frame(const mach_o_target& target, const object_layout& layout, byte_count size, std::string& head,
                  std::string& tail);

}  // namespace arraysrc::embed
