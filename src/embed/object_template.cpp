/*
 * Reads a compiler's object file as a template for the objects this tool writes, keeping only what
 * a generated object copies to link beside it. The first four bytes choose the family. An ELF
 * object gives its class, byte order, machine, ABI and flags, copies of the sections the linker
 * merges across objects, and, from a marker symbol, the section and flags for a table of
 * addresses. A 64-bit little-endian Mach-O object gives its CPU type and subtype, one header flag
 * and its version command. A failure fills a one-line problem and leaves the family unknown.
 */
#include "embed/object_template.h"

#include <string_view>
#include <vector>

#include "embed/binary_fields.h"
#include "embed/elf_format.h"

namespace arraysrc::embed {
namespace {

// The fields of one ELF structure, read in turn at the template's width and byte order.
struct elf_reader {
  // Fields are read one after another from `at`, which always advances by the width, so skipping a
  // field is just adding its size.
  const std::string& bytes;
  const elf_target& target;
  std::uint64_t at;
  // Once a read fails, ok stays false and later fields are not read but return 0, so one check
  // after a run of fields covers them all.
  bool ok = true;

  std::uint64_t field(int width) {
    std::uint64_t value = 0;
    ok = ok && get_field(bytes, at, width, target.big_endian, value);
    at += static_cast<std::uint64_t>(width);
    return value;
  }
  // An address-sized field: 8 bytes in a 64-bit object, 4 in a 32-bit one.
  std::uint64_t word() { return field(target.wide ? 8 : 4); }
};

// Returns "" for an offset outside the table, a table past the end of the bytes, or a name with no
// terminating zero in the table.
std::string name_at(const std::string& bytes, std::uint64_t table, std::uint64_t table_size, std::uint64_t offset) {
  if (offset >= table_size || table + table_size > bytes.size()) return "";
  const std::string_view names(bytes.data() + table, table_size);
  const std::size_t end = names.find('\0', offset);
  return end == std::string_view::npos ? "" : std::string(names.substr(offset, end - offset));
}

// What the linker merges across objects and needs of every one: notes on
// protections and the stack, and the processor's and the ABI's attributes.
// Sections tied to another (links, groups) belong to the template's code.
bool merged_by_linker(const std::string& name, std::uint32_t type, std::uint64_t flags, std::uint64_t link,
                      std::uint64_t info) {
  // Sections linked to another, holding extra info, or in a group are never copied, whatever their
  // name or type.
  if (link != 0 || info != 0 || (flags & elf::flag_group_member) != 0) return false;
  // The property note is taken only when it really is a note section; the stack note is taken by
  // name alone.
  if (name == ".note.gnu.property") return type == elf::type_note;
  if (name == ".note.GNU-stack") return true;
  // Otherwise only by type: GNU attributes or any type in the processor-specific range.
  return type == elf::type_gnu_attributes ||
         (type >= elf::first_processor_type && type <= elf::last_processor_type);
}

// The name of the symbol a template may hold to say where a table of
// addresses goes.
constexpr std::string_view table_probe = "arraysrc_template_table";

// Sets the table's section from the symbol `table_probe`, where the
// template's symbol table (at `symbols`, its names at `names`) has it.
void find_table_section(const std::string& bytes, elf_target& target, const std::vector<std::string>& section_names,
                        const std::vector<std::uint64_t>& section_flags, std::uint64_t symbols,
                        std::uint64_t symbols_size, std::uint64_t names, std::uint64_t names_size) {
  // A symbol entry is 24 bytes in a 64-bit table and 16 in a 32-bit one; the loop starts after the
  // first entry, the null symbol.
  const std::uint64_t entry_size = target.wide ? 24 : 16;
  for (std::uint64_t at = symbols + entry_size; at + entry_size <= symbols + symbols_size; at += entry_size) {
    elf_reader symbol{bytes, target, at};
    const std::uint64_t name = symbol.field(4);
    // In a 32-bit entry value and size lie before info and other; in a 64-bit one they follow the
    // section index, so only the 32-bit reader skips them here.
    if (!target.wide) symbol.at += 8;  // value, size
    symbol.at += 2;                    // info, other
    const std::uint64_t section = symbol.field(2);
    // Undefined symbols (section 0) and indices beyond the section table, such as reserved ones,
    // are skipped.
    if (!symbol.ok || section == 0 || section >= section_names.size()) continue;
    if (name_at(bytes, names, names_size, name) != table_probe) continue;
    std::string base = section_names[section];
    // -fdata-sections names the section after the symbol; the table's is named after the bundle.
    const std::string suffix = "." + std::string(table_probe);
    // ".rodata.arraysrc_template_table" becomes ".rodata"; a name that is only the suffix, or
    // lacks it, stays as it is.
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
      base.resize(base.size() - suffix.size());
    }
    // Only .rodata or a name beginning with .data.rel.ro is accepted; any other section ends the
    // search with the table section left unset.
    if (base != ".rodata" && base.rfind(".data.rel.ro", 0) != 0) return;
    target.table_section = base;
    target.table_flags = section_flags[section];
    // Only the first symbol with the probe's name is used.
    return;
  }
}

bool read_elf(const std::string& bytes, elf_target& target, std::string& problem) {
  const auto ident = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The size check comes first so ident can index the first 16 bytes; class and byte order must be
  // 1 or 2 and the version 1.
  if (bytes.size() < 16 || ident(4) < 1 || ident(4) > 2 || ident(5) < 1 || ident(5) > 2 || ident(6) != 1) {
    problem = "an ELF object of an unknown class, byte order or version";
    return false;
  }
  target.wide = ident(4) == 2;
  target.big_endian = ident(5) == 2;
  target.os_abi = ident(7);
  target.abi_version = ident(8);
  // The fields after ident in header order: type, machine, version, entry, program header offset,
  // section header offset, flags, then the sizes and counts.
  elf_reader header{bytes, target, 16};
  const std::uint64_t type = header.field(2);
  target.machine = static_cast<std::uint16_t>(header.field(2));
  header.field(4);  // version
  header.word();    // entry
  header.word();    // program headers
  const std::uint64_t sections_at = header.word();
  target.flags = static_cast<std::uint32_t>(header.field(4));
  header.field(2);  // header size
  header.field(2);
  header.field(2);
  const std::uint64_t entry_size = header.field(2);
  const std::uint64_t count = header.field(2);
  const std::uint64_t names_index = header.field(2);
  if (!header.ok || type != elf::relocatable) {
    problem = "an ELF file that is no relocatable object";
    return false;
  }
  // The section header size must match the class exactly, and the names section index must lie in
  // the table.
  if (entry_size != elf::section_header_size(target.wide) || count == 0 || names_index >= count) {
    problem = "an ELF object whose section table this tool can't read";
    return false;
  }
  const auto section_field = [&](std::uint64_t index, std::uint64_t offset, int width, std::uint64_t& value) {
    return get_field(bytes, sections_at + index * entry_size + offset, width, target.big_endian, value);
  };
  std::uint64_t names_at = 0;
  std::uint64_t names_size = 0;
  const int word = target.wide ? 8 : 4;
  // At these offsets a section header holds its file offset and size, in the 64-bit and 32-bit
  // layouts.
  if (!section_field(names_index, target.wide ? 24 : 16, word, names_at) ||
      !section_field(names_index, target.wide ? 32 : 20, word, names_size)) {
    problem = "an ELF object whose section table runs past its end";
    return false;
  }
  // Each section's name and flags by index, the null section's first. (Filled
  // as read: GCC 12 at -O3 takes a vector sized by `count` for an overflow.)
  std::vector<std::string> section_names(1);
  std::vector<std::uint64_t> section_flags(1);
  std::uint64_t symbols_at = 0;
  std::uint64_t symbols_size = 0;
  std::uint64_t symbol_names = 0;
  // Index 0, the null section, is not read; its slots in section_names and section_flags are the
  // placeholders made above, so indices line up with symbol section numbers.
  for (std::uint64_t index = 1; index < count; ++index) {
    elf_reader section{bytes, target, sections_at + index * entry_size};
    const std::uint64_t name = section.field(4);
    elf_section_copy copy;
    copy.type = static_cast<std::uint32_t>(section.field(4));
    copy.flags = section.word();
    section.word();  // address
    const std::uint64_t offset = section.word();
    const std::uint64_t size = section.word();
    const std::uint64_t link = section.field(4);
    const std::uint64_t info = section.field(4);
    copy.alignment = section.word();
    copy.entry_size = section.word();
    if (!section.ok) {
      problem = "an ELF object whose section table runs past its end";
      return false;
    }
    copy.name = name_at(bytes, names_at, names_size, name);
    section_names.push_back(copy.name);
    section_flags.push_back(copy.flags);
    // Only the first symbol table that fits in the file is kept, along with its link, which names
    // its string table's section.
    if (copy.type == elf::type_symbol_table && symbols_size == 0 && offset <= bytes.size() &&
        bytes.size() - offset >= size) {
      symbols_at = offset;
      symbols_size = size;
      symbol_names = link;
    }
    if (!merged_by_linker(copy.name, copy.type, copy.flags, link, info)) continue;
    // A section of no bits has no file contents, so only its size, flags and alignment are copied.
    if (copy.type != elf::type_nobits) {
      if (offset > bytes.size() || bytes.size() - offset < size) {
        problem = "an ELF object whose section '" + copy.name + "' runs past its end";
        return false;
      }
      copy.contents = bytes.substr(offset, size);
    }
    // Alignment 0 means no constraint and is stored as 1; then 12 would fail because 12 & 11 is 8.
    if (copy.alignment == 0) copy.alignment = 1;
    if ((copy.alignment & (copy.alignment - 1)) != 0) {
      problem = "an ELF object whose section '" + copy.name + "' has no power-of-two alignment";
      return false;
    }
    target.sections.push_back(copy);
  }
  std::uint64_t strings_at = 0;
  std::uint64_t strings_size = 0;
  // The string table index must name a real section other than the null one, and its offset and
  // size must be readable.
  if (symbols_size > 0 && symbol_names > 0 && symbol_names < count &&
      section_field(symbol_names, target.wide ? 24 : 16, word, strings_at) &&
      section_field(symbol_names, target.wide ? 32 : 20, word, strings_size)) {
    find_table_section(bytes, target, section_names, section_flags, symbols_at, symbols_size, strings_at,
                       strings_size);
  }
  // Success does not depend on finding the table section, which stays unset without the probe
  // symbol.
  return true;
}

constexpr std::uint32_t mach_o_magic_64 = 0xfeedfacf;
constexpr std::uint32_t mach_o_object_file = 1;
constexpr std::uint32_t mach_o_subsections_via_symbols = 0x2000;

bool is_version_command(std::uint64_t command) {
  // LC_VERSION_MIN_MACOSX, _IPHONEOS, _TVOS, _WATCHOS and LC_BUILD_VERSION.
  return command == 0x24 || command == 0x25 || command == 0x2f || command == 0x30 || command == 0x32;
}

// Every field is read little-endian; the caller has already routed byte-swapped magics elsewhere.
// A file shorter than the header fails here as no object.
bool read_mach_o(const std::string& bytes, mach_o_target& target, std::string& problem) {
  std::uint64_t cpu_type = 0;
  std::uint64_t cpu_subtype = 0;
  std::uint64_t file_type = 0;
  std::uint64_t commands = 0;
  std::uint64_t commands_size = 0;
  std::uint64_t flags = 0;
  if (!get_field(bytes, 4, 4, false, cpu_type) || !get_field(bytes, 8, 4, false, cpu_subtype) ||
      !get_field(bytes, 12, 4, false, file_type) || !get_field(bytes, 16, 4, false, commands) ||
      !get_field(bytes, 20, 4, false, commands_size) || !get_field(bytes, 24, 4, false, flags) ||
      file_type != mach_o_object_file) {
    problem = "a Mach-O file that is no object";
    return false;
  }
  target.cpu_type = static_cast<std::uint32_t>(cpu_type);
  target.cpu_subtype = static_cast<std::uint32_t>(cpu_subtype);
  // Only the subsections-via-symbols bit is kept from the template's flags.
  target.flags = static_cast<std::uint32_t>(flags & mach_o_subsections_via_symbols);
  std::uint64_t at = 32;
  for (std::uint64_t i = 0; i < commands; ++i) {
    std::uint64_t command = 0;
    std::uint64_t size = 0;
    // Each command must be at least 8 bytes, a multiple of 8, and end within both the declared
    // commands size and the file; a count larger than the commands present fails on these checks.
    if (!get_field(bytes, at, 4, false, command) || !get_field(bytes, at + 4, 4, false, size) || size < 8 ||
        size % 8 != 0 || at + size > 32 + commands_size || at + size > bytes.size()) {
      problem = "a Mach-O object whose load commands run past their end";
      return false;
    }
    // When several version commands appear, the last one read is the one kept.
    if (is_version_command(command)) target.version_command = bytes.substr(at, size);
    at += size;
  }
  return true;
}

}  // namespace

// The target is reset first, so a failed read leaves nothing from an earlier template.
bool read_object_template(const std::string& bytes, object_target& target, std::string& problem) {
  target = object_target{};
  std::uint64_t magic = 0;
  if (bytes.size() >= 4 && bytes.compare(0, 4, "\x7f" "ELF") == 0) {
    target.family = object_family::elf;
    if (read_elf(bytes, target.elf, problem)) return true;
  } else if (get_field(bytes, 0, 4, false, magic) && magic == mach_o_magic_64) {
    target.family = object_family::mach_o;
    if (read_mach_o(bytes, target.mach_o, problem)) return true;
  } else if (get_field(bytes, 0, 4, true, magic) && (magic == mach_o_magic_64 || magic == 0xfeedface)) {
    problem = "a big-endian or 32-bit Mach-O object";
  } else if (get_field(bytes, 0, 4, false, magic) && magic == 0xfeedface) {
    problem = "a 32-bit Mach-O object";
  } else {
    problem = "no ELF or Mach-O object";
  }
  // Reached by every failure, including an ELF or Mach-O file that failed to parse, so the family
  // set above is withdrawn.
  target.family = object_family::unknown;
  return false;
}

}  // namespace arraysrc::embed
