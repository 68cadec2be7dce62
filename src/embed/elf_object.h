// An ELF relocatable object that holds bytes under one hidden symbol, for the
// target a compiler's own object describes: what GCC and Clang link in place
// of a data source, with no compiler or assembler involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arraysrc/byte_count.h"
#include "embed/layout.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

/// An address that the linker writes `at` bytes into an added section: of
/// the data (`target` 0) or of the added section `target` (counted from 1),
/// plus `addend`. The section holds zeros there.
struct elf_address {
  std::uint64_t at = 0;
  std::size_t target = 0;
  std::uint64_t addend = 0;
};

/// A section written after the data, with its addresses.
struct elf_added_section {
  std::string name;
  std::uint64_t flags = 0;
  std::uint64_t alignment = 1;
  std::string contents;
  std::vector<elf_address> addresses;
};

/// A global symbol in an added section (counted from 1).
struct elf_added_symbol {
  std::string name;
  std::size_t section = 1;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool hidden = false;
};

struct elf_additions {
  std::vector<elf_added_section> sections;
  std::vector<elf_added_symbol> symbols;
};

/// Whether the object can hold addresses for the target: this tool knows
/// its relocation for a whole address (x86, Arm, AArch64, RISC-V 64,
/// POWER64 and s390x).
bool elf_writes_addresses(const elf_target& target);

/// The object's bytes before and after its `size` bytes of data: the ELF
/// header, the template's merged sections and padding; then the symbol
/// table, the names and the section table. The data's section is
/// `layout.section`, else `.rodata.<symbol>` (`.lrodata.<symbol>`, marked
/// large, for a gibibyte and more on x86-64). `added` follows the
/// template's sections. False when a 32-bit object can't reach past the
/// data.
bool elf_frame(const elf_target& target, const object_layout& layout, byte_count size, std::string& head,
               std::string& tail, const elf_additions& added = elf_additions());

}  // namespace arraysrc::embed
