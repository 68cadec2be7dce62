// The numbers of the ELF format that the template reader and the object
// writer share.
#pragma once

#include <cstdint>

namespace arraysrc::embed::elf {

constexpr std::uint32_t type_progbits = 1;
constexpr std::uint32_t type_symbol_table = 2;
constexpr std::uint32_t type_string_table = 3;
constexpr std::uint32_t type_relocations_with_addends = 4;  // SHT_RELA
constexpr std::uint32_t type_note = 7;
constexpr std::uint32_t type_nobits = 8;
constexpr std::uint32_t type_relocations = 9;  // SHT_REL: the addend in the bytes relocated
constexpr std::uint32_t type_gnu_attributes = 0x6ffffff5;
constexpr std::uint32_t first_processor_type = 0x70000000;
constexpr std::uint32_t last_processor_type = 0x7fffffff;
constexpr std::uint64_t flag_write = 0x1;
constexpr std::uint64_t flag_alloc = 0x2;
constexpr std::uint64_t flag_info_link = 0x40;
constexpr std::uint64_t flag_group_member = 0x200;
constexpr std::uint64_t flag_x86_64_large = 0x10000000;  // beyond the small code model's reach
constexpr std::uint16_t relocatable = 1;
constexpr std::uint16_t machine_x86_64 = 62;
constexpr std::uint16_t machine_aarch64 = 183;

/// The sizes of the ELF header and of one section header, by class.
constexpr std::uint64_t header_size(bool wide) { return wide ? 64 : 52; }
constexpr std::uint64_t section_header_size(bool wide) { return wide ? 64 : 40; }

}  // namespace arraysrc::embed::elf
