// An ELF relocatable object that holds bytes under one hidden symbol, for the
// target a compiler's own object describes: what GCC and Clang link in place
// of a data source, with no compiler or assembler involved.
#pragma once

#include <string>

#include "arraysrc/byte_count.h"
#include "embed/layout.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

/// The object's bytes before and after its `size` bytes of data: the ELF
/// header, the template's merged sections and padding; then the symbol
/// table, the names and the section table. The data's section is
/// `layout.section`, else `.rodata.<symbol>` (`.lrodata.<symbol>`, marked
/// large, for a gibibyte and more on x86-64). False when a 32-bit object
/// can't reach past the data.
bool elf_frame(const elf_target& target, const object_layout& layout, byte_count size, std::string& head,
               std::string& tail);

}  // namespace arraysrc::embed
