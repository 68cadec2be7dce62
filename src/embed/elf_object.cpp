#include "embed/elf_object.h"

#include <vector>

#include "embed/binary_fields.h"
#include "embed/data_limits.h"
#include "embed/elf_format.h"

namespace arraysrc::embed {
namespace {

constexpr std::uint8_t global_object = (1 << 4) | 1;  // STB_GLOBAL, STT_OBJECT
constexpr std::uint8_t local_section = 3;             // STB_LOCAL, STT_SECTION
constexpr std::uint8_t visibility_hidden = 2;

/// How the target's linker is told to write a whole address.
struct address_relocation {
  std::uint32_t type = 0;
  bool with_addend = true;  // RELA; else REL, the addend in the bytes
};

// The relocations of the targets the tests link and run; others keep their
// tables in C.
bool address_relocation_of(const elf_target& target, address_relocation& found) {
  const auto either = [&](bool wide, std::uint32_t type, bool with_addend) {
    found = {type, with_addend};
    return target.wide == wide;
  };
  switch (target.machine) {
    case 62: return either(true, 1, true);     // x86-64: R_X86_64_64
    case 3: return either(false, 1, false);    // i386: R_386_32
    case 183: return either(true, 257, true);  // AArch64: R_AARCH64_ABS64
    case 40: return either(false, 2, false);   // Arm: R_ARM_ABS32
    case 243: return either(true, 2, true);    // RISC-V: R_RISCV_64
    case 21: return either(true, 38, true);    // POWER64: R_PPC64_ADDR64
    case 22: return either(true, 22, true);    // s390x: R_390_64
    default: return false;
  }
}

struct section_entry {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  std::uint64_t alignment = 1;
  std::uint64_t entry_size = 0;
};

// Adds `name` to a string table, which begins with an empty name.
std::uint32_t add_name(std::string& names, const std::string& name) {
  const auto offset = static_cast<std::uint32_t>(names.size());
  names += name;
  names += '\0';
  return offset;
}

// The sections after the data, appended to `tail`, whose first byte lies at
// `tail_at` in the object.
struct elf_tail {
  std::string& bytes;
  std::uint64_t tail_at;
  std::vector<section_entry> sections;
  std::string section_names = std::string(1, '\0');

  void add(const std::string& name, section_entry entry, const std::string& contents) {
    entry.name = add_name(section_names, name);
    add_named(entry, contents);
  }
  void add_named(section_entry entry, const std::string& contents) {
    pad_to(bytes, entry.alignment, tail_at);
    entry.offset = tail_at + bytes.size();
    entry.size = contents.size();
    bytes += contents;
    sections.push_back(entry);
  }
};

struct elf_fields {
  const elf_target& target;
  void put(std::string& out, std::uint64_t value, int width) const { put_field(out, value, width, target.big_endian); }
  void word(std::string& out, std::uint64_t value) const { put(out, value, target.wide ? 8 : 4); }
};

// One symbol table entry, at the target's width and byte order.
void put_symbol(const elf_fields& f, std::string& symbols, std::uint32_t name, std::uint8_t info,
                std::uint8_t other, std::uint64_t section, std::uint64_t value, std::uint64_t size) {
  f.put(symbols, name, 4);
  if (f.target.wide) {
    f.put(symbols, info, 1);
    f.put(symbols, other, 1);
    f.put(symbols, section, 2);
    f.put(symbols, value, 8);
    f.put(symbols, size, 8);
  } else {
    f.put(symbols, value, 4);
    f.put(symbols, size, 4);
    f.put(symbols, info, 1);
    f.put(symbols, other, 1);
    f.put(symbols, section, 2);
  }
}

// An added section's relocations; for REL, its addends go into `contents`.
std::string relocations_of(const elf_fields& f, const address_relocation& relocation, const elf_added_section& added,
                           std::string& contents) {
  std::string entries;
  for (const elf_address& address : added.addresses) {
    const std::uint64_t symbol = 1 + address.target;  // the section symbols come first, the data's the first
    f.word(entries, address.at);
    f.word(entries, f.target.wide ? symbol << 32 | relocation.type : symbol << 8 | relocation.type);
    if (relocation.with_addend) {
      f.word(entries, address.addend);
    } else {
      std::string addend;
      f.word(addend, address.addend);
      contents.replace(address.at, addend.size(), addend);
    }
  }
  return entries;
}

}  // namespace

bool elf_writes_addresses(const elf_target& target) {
  address_relocation relocation;
  return address_relocation_of(target, relocation);
}

bool elf_frame(const elf_target& target, const object_layout& layout, byte_count size, std::string& head,
               std::string& tail, const elf_additions& added) {
  const elf_fields f{target};
  const std::uint64_t header_size = elf::header_size(target.wide);
  const std::uint64_t word = target.wide ? 8 : 4;
  const auto alignment = static_cast<std::uint64_t>(layout.alignment);
  const std::uint64_t data_at = header_size + (alignment - header_size % alignment) % alignment;
  const auto data_size = static_cast<std::uint64_t>(size);

  // The data first, then the template's sections, then the tables.
  head.clear();
  tail.clear();
  elf_tail t{tail, data_at + data_size, std::vector<section_entry>(2)};
  section_entry& data = t.sections[1];
  const bool large = in_large_section(target, size, layout.section);
  data.name = add_name(t.section_names, !layout.section.empty() ? layout.section
                                        : large                 ? ".lrodata." + layout.symbol
                                                                : ".rodata." + layout.symbol);
  data.type = elf::type_progbits;
  data.flags = elf::flag_alloc | (large ? elf::flag_x86_64_large : 0);
  data.alignment = alignment;
  data.offset = data_at;
  data.size = data_size;
  for (const elf_section_copy& copy : target.sections) {
    t.add(copy.name, {0, copy.type, copy.flags, 0, 0, 0, 0, copy.alignment, copy.entry_size}, copy.contents);
  }

  // The added sections, then their relocations, which name the symbol table after them.
  address_relocation relocation;
  const bool relocates = address_relocation_of(target, relocation);
  const std::size_t first_added = t.sections.size();
  std::vector<std::string> relocations;
  std::size_t relocated = 0;
  for (const elf_added_section& section : added.sections) {
    std::string contents = section.contents;
    if (!section.addresses.empty() && !relocates) return false;
    relocated += section.addresses.empty() ? 0 : 1;
    relocations.push_back(relocations_of(f, relocation, section, contents));
    t.add(section.name, {0, elf::type_progbits, section.flags, 0, 0, 0, 0, section.alignment, 0}, contents);
  }
  const auto symbols_index = static_cast<std::uint32_t>(t.sections.size() + relocated);
  const std::uint64_t relocation_size = (relocation.with_addend ? 3 : 2) * word;
  for (std::size_t i = 0; i < added.sections.size(); ++i) {
    if (added.sections[i].addresses.empty()) continue;
    const std::string prefix = relocation.with_addend ? ".rela" : ".rel";
    t.add(prefix + added.sections[i].name,
          {0, relocation.with_addend ? elf::type_relocations_with_addends : elf::type_relocations,
           elf::flag_info_link, 0, 0, symbols_index, static_cast<std::uint32_t>(first_added + i), word,
           relocation_size},
          relocations[i]);
  }

  // The null symbol; where sections were added, the sections' own symbols
  // (the data's, then each added one's), which addresses are relative to;
  // then the data's and the added ones.
  std::string symbols(target.wide ? 24 : 16, '\0');
  std::string symbol_names(1, '\0');
  std::uint32_t locals = 1;
  if (!added.sections.empty()) {
    put_symbol(f, symbols, 0, local_section, 0, 1, 0, 0);
    for (std::size_t i = 0; i < added.sections.size(); ++i) {
      put_symbol(f, symbols, 0, local_section, 0, first_added + i, 0, 0);
    }
    locals += static_cast<std::uint32_t>(added.sections.size() + 1);
  }
  put_symbol(f, symbols, add_name(symbol_names, layout.symbol), global_object, visibility_hidden, 1, 0, data_size);
  for (const elf_added_symbol& symbol : added.symbols) {
    put_symbol(f, symbols, add_name(symbol_names, symbol.name), global_object, symbol.hidden ? visibility_hidden : 0,
               first_added + symbol.section - 1, symbol.offset, symbol.size);
  }
  // The symbol table links to the string table after it.
  t.add(".symtab", {0, elf::type_symbol_table, 0, 0, 0, symbols_index + 1, locals, word, target.wide ? 24u : 16u},
        symbols);
  t.add(".strtab", {0, elf::type_string_table, 0, 0, 0, 0, 0, 1, 0}, symbol_names);
  // The section names last, their own among them.
  const std::uint32_t names_name = add_name(t.section_names, ".shstrtab");
  t.add_named({names_name, elf::type_string_table, 0, 0, 0, 0, 0, 1, 0}, t.section_names);

  pad_to(tail, word, t.tail_at);
  const std::uint64_t table_at = t.tail_at + tail.size();
  const std::uint64_t table_end = table_at + t.sections.size() * elf::section_header_size(target.wide);
  if (!target.wide && table_end > 0xffffffffu) return false;
  for (const section_entry& s : t.sections) {
    f.put(tail, s.name, 4);
    f.put(tail, s.type, 4);
    f.word(tail, s.flags);
    f.word(tail, 0);  // no address in an object
    f.word(tail, s.type == 0 ? 0 : s.offset);
    f.word(tail, s.size);
    f.put(tail, s.link, 4);
    f.put(tail, s.info, 4);
    f.word(tail, s.type == 0 ? 0 : s.alignment);
    f.word(tail, s.entry_size);
  }

  head += "\x7f" "ELF";
  head += static_cast<char>(target.wide ? 2 : 1);
  head += static_cast<char>(target.big_endian ? 2 : 1);
  head += '\1';
  head += static_cast<char>(target.os_abi);
  head += static_cast<char>(target.abi_version);
  head.append(7, '\0');
  f.put(head, elf::relocatable, 2);
  f.put(head, target.machine, 2);
  f.put(head, 1, 4);
  f.word(head, 0);  // no entry point
  f.word(head, 0);  // no program headers
  f.word(head, table_at);
  f.put(head, target.flags, 4);
  f.put(head, header_size, 2);
  f.put(head, 0, 2);
  f.put(head, 0, 2);
  f.put(head, elf::section_header_size(target.wide), 2);
  f.put(head, t.sections.size(), 2);
  f.put(head, t.sections.size() - 1, 2);  // the section names last
  head.append(data_at - header_size, '\0');
  return true;
}

}  // namespace arraysrc::embed
