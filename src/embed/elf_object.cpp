#include "embed/elf_object.h"

#include "embed/binary_fields.h"

namespace arraysrc::embed {
namespace {

constexpr std::uint32_t type_progbits = 1;
constexpr std::uint32_t type_symbol_table = 2;
constexpr std::uint32_t type_string_table = 3;
constexpr std::uint64_t flag_alloc = 2;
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

struct elf_fields {
  const elf_target& target;
  void put(std::string& out, std::uint64_t value, int width) const { put_field(out, value, width, target.big_endian); }
  void word(std::string& out, std::uint64_t value) const { put(out, value, target.wide ? 8 : 4); }
};

}  // namespace

bool elf_frame(const elf_target& target, const object_layout& layout, byte_count size, std::string& head,
               std::string& tail) {
  const elf_fields f{target};
  const std::uint64_t header_size = target.wide ? 64 : 52;
  const std::uint64_t word = target.wide ? 8 : 4;
  std::string section_names(1, '\0');
  std::string symbol_names(1, '\0');

  // The data first, then the template's sections, then the tables.
  std::vector<section_entry> sections(2);
  section_entry& data = sections[1];
  data.name = add_name(section_names, layout.section.empty() ? ".rodata." + layout.symbol : layout.section);
  data.type = type_progbits;
  data.flags = flag_alloc;
  data.alignment = static_cast<std::uint64_t>(layout.alignment);
  data.offset = header_size + (data.alignment - header_size % data.alignment) % data.alignment;
  data.size = static_cast<std::uint64_t>(size);

  head.clear();
  tail.clear();
  std::uint64_t end = data.offset + data.size;
  for (const elf_section_copy& copy : target.sections) {
    section_entry entry;
    entry.name = add_name(section_names, copy.name);
    entry.type = copy.type;
    entry.flags = copy.flags;
    entry.alignment = copy.alignment;
    entry.entry_size = copy.entry_size;
    pad_to(tail, entry.alignment, end);
    entry.offset = end + tail.size();
    entry.size = copy.contents.size();
    tail += copy.contents;
    sections.push_back(entry);
  }

  section_entry symbols;
  symbols.name = add_name(section_names, ".symtab");
  symbols.type = type_symbol_table;
  symbols.alignment = word;
  symbols.entry_size = target.wide ? 24 : 16;
  symbols.link = static_cast<std::uint32_t>(sections.size() + 1);  // the string table after it
  symbols.info = 1;                                                // the first global symbol
  pad_to(tail, word, end);
  symbols.offset = end + tail.size();
  tail.append(symbols.entry_size, '\0');
  const std::uint32_t symbol_name = add_name(symbol_names, layout.symbol);
  f.put(tail, symbol_name, 4);
  if (target.wide) {
    f.put(tail, global_object, 1);
    f.put(tail, visibility_hidden, 1);
    f.put(tail, 1, 2);  // the data's section
    f.put(tail, 0, 8);
    f.put(tail, data.size, 8);
  } else {
    f.put(tail, 0, 4);
    f.put(tail, data.size, 4);
    f.put(tail, global_object, 1);
    f.put(tail, visibility_hidden, 1);
    f.put(tail, 1, 2);
  }
  symbols.size = 2 * symbols.entry_size;
  sections.push_back(symbols);

  section_entry strings;
  strings.name = add_name(section_names, ".strtab");
  strings.type = type_string_table;
  strings.offset = end + tail.size();
  strings.size = symbol_names.size();
  tail += symbol_names;
  sections.push_back(strings);

  section_entry names;
  names.name = add_name(section_names, ".shstrtab");
  names.type = type_string_table;
  names.offset = end + tail.size();
  names.size = section_names.size();
  tail += section_names;
  sections.push_back(names);

  pad_to(tail, word, end);
  const std::uint64_t table_at = end + tail.size();
  const std::uint64_t table_end = table_at + sections.size() * (target.wide ? 64 : 40);
  if (!target.wide && table_end > 0xffffffffu) return false;
  for (const section_entry& s : sections) {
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
  f.put(head, 1, 2);  // a relocatable object
  f.put(head, target.machine, 2);
  f.put(head, 1, 4);
  f.word(head, 0);  // no entry point
  f.word(head, 0);  // no program headers
  f.word(head, table_at);
  f.put(head, target.flags, 4);
  f.put(head, header_size, 2);
  f.put(head, 0, 2);
  f.put(head, 0, 2);
  f.put(head, target.wide ? 64 : 40, 2);
  f.put(head, sections.size(), 2);
  f.put(head, sections.size() - 1, 2);  // the section names last
  head.append(data.offset - header_size, '\0');
  return true;
}

}  // namespace arraysrc::embed
