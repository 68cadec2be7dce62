#include "embed/elf_object.h"

#include <vector>

#include "embed/binary_fields.h"
#include "embed/data_limits.h"
#include "embed/elf_format.h"

namespace arraysrc::embed {
namespace {

constexpr std::uint8_t global_object = (1 << 4) | 1;  // STB_GLOBAL, STT_OBJECT
constexpr std::uint8_t visibility_hidden = 2;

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

}  // namespace

bool elf_frame(const elf_target& target, const object_layout& layout, byte_count size, std::string& head,
               std::string& tail) {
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

  std::string symbols(target.wide ? 24 : 16, '\0');  // the null symbol, then the data's
  std::string symbol_names(1, '\0');
  f.put(symbols, add_name(symbol_names, layout.symbol), 4);
  if (target.wide) {
    f.put(symbols, global_object, 1);
    f.put(symbols, visibility_hidden, 1);
    f.put(symbols, 1, 2);  // the data's section
    f.put(symbols, 0, 8);
    f.put(symbols, data_size, 8);
  } else {
    f.put(symbols, 0, 4);
    f.put(symbols, data_size, 4);
    f.put(symbols, global_object, 1);
    f.put(symbols, visibility_hidden, 1);
    f.put(symbols, 1, 2);
  }
  // The symbol table links to the string table after it; its first global symbol is the second.
  const auto strings_index = static_cast<std::uint32_t>(t.sections.size() + 1);
  t.add(".symtab", {0, elf::type_symbol_table, 0, 0, 0, strings_index, 1, word, target.wide ? 24u : 16u}, symbols);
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
