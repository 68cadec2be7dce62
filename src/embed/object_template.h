// What the target's own compiler says about its target, through an object it
// made from an empty source: the objects written here copy it, so that the
// linker takes them as it takes the compiler's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arraysrc::embed {

enum class object_family { unknown, elf, mach_o };

/// A section of the template that the linker merges across objects: the
/// GNU property note (control-flow protections), the stack note and the
/// ABI attributes. An object without them switches those off or warns.
struct elf_section_copy {
  std::string name;
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t alignment = 1;
  std::uint64_t entry_size = 0;
  std::string contents;
};

struct elf_target {
  bool wide = false;  // ELFCLASS64
  bool big_endian = false;
  std::uint8_t os_abi = 0;
  std::uint8_t abi_version = 0;
  std::uint16_t machine = 0;
  std::uint32_t flags = 0;  // the float ABI, the EABI version, ...
  std::vector<elf_section_copy> sections;
  // Where the compiler put the template's `arraysrc_template_table`, a
  // constant array of addresses: .rodata where nothing is relocated at run
  // time (firmware), .data.rel.ro where a loader may relocate it (PIC). A
  // bundle's table goes there; "" when the template has none.
  std::string table_section;
  std::uint64_t table_flags = 0;
};

struct mach_o_target {
  std::uint32_t cpu_type = 0;
  std::uint32_t cpu_subtype = 0;
  std::uint32_t flags = 0;      // of the header's flags, only MH_SUBSECTIONS_VIA_SYMBOLS
  std::string version_command;  // the platform and minimum OS, as the template has it; "" when none
};

struct object_target {
  object_family family = object_family::unknown;
  elf_target elf;
  mach_o_target mach_o;
};

/// Reads what identifies the target from `bytes`. False, with `problem`
/// saying why, for anything but a relocatable ELF object or a 64-bit
/// little-endian Mach-O object whose headers read back whole.
bool read_object_template(const std::string& bytes, object_target& target, std::string& problem);

}  // namespace arraysrc::embed
