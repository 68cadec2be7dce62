/*
 * Writes the bytes around a Mach-O object's data without an assembler. mach_o_frame lays out the
 * 64-bit header, one segment command holding one section, the template's version command if it has
 * one, the symbol table and dynamic symbol table commands, then the single symbol entry, its name
 * table and zero padding up to the aligned data offset. The caller's data follows the head
 * directly. split_section turns the --section text into segment and section names for both the
 * checks and the frame.
 */
#include "embed/mach_o_object.h"

#include "embed/binary_fields.h"

namespace arraysrc::embed {
namespace {

constexpr std::uint32_t header_size = 32;
constexpr std::uint32_t segment_command_size = 72 + 80;  // with its one section
constexpr std::uint32_t symtab_command_size = 24;
constexpr std::uint32_t dysymtab_command_size = 80;
constexpr std::uint8_t private_external_in_section = 0x1f;  // N_PEXT | N_SECT | N_EXT

// Mach-O is written little-endian here: the only byte order of its current targets.
void put(std::string& out, std::uint64_t value, int width) { put_field(out, value, width, false); }

// The name must be at most 16 bytes, which split_section guarantees for both names; a name of
// exactly 16 bytes gets no terminating zero.
void put_name16(std::string& out, const std::string& name) {
  out += name;
  out.append(16 - name.size(), '\0');
}

// Both names are set to the defaults first, so "" yields __TEXT and __const; "__DATA,__mine"
// splits at its first comma, and any second comma in the section name is refused.
bool split_section(const std::string& section, std::string& segment, std::string& name) {
  segment = "__TEXT";
  name = "__const";
  if (section.empty()) return true;
  const std::size_t comma = section.find(',');
  if (comma == std::string::npos) return false;
  segment = section.substr(0, comma);
  name = section.substr(comma + 1);
  return !segment.empty() && segment.size() <= 16 && !name.empty() && name.size() <= 16 &&
         name.find(',') == std::string::npos;
}

// The smallest power whose two to that power reaches the alignment: 16 gives 4 and 1 gives 0,
// matching the exact log for the powers of two parse_alignment allows.
std::uint32_t power_of(byte_count alignment) {
  std::uint32_t power = 0;
  while ((byte_count{1} << power) < alignment) ++power;
  return power;
}

}  // namespace

bool is_mach_o_section(const std::string& section) {
  std::string segment;
  std::string name;
  return split_section(section, segment, name);
}

std::string mach_o_problem(const std::string& symbol, const std::string& section) {
  // The symbol is checked before the section, so a name that is wrong in both is reported only for
  // the symbol.
  if (!symbol.empty() && symbol[0] == 'L') {
    return "Symbol '" + symbol + "' begins with 'L', which Mach-O takes for a local label";
  }
  if (!is_mach_o_section(section)) {
    return "--section '" + section + "' is no Mach-O \"segment,section\" of 1 to 16 characters each";
  }
  return "";
}

bool mach_o_frame(const mach_o_target& target, const object_layout& layout, byte_count size, std::string& head,
                  std::string& tail) {
  std::string segment;
  std::string section;
  if (!split_section(layout.section, segment, section)) return false;
  // The template's version command is copied verbatim, so its size counts toward the load commands
  // and the command count.
  const auto version_size = static_cast<std::uint32_t>(target.version_command.size());
  const std::uint32_t commands_size = segment_command_size + version_size + symtab_command_size +
                                      dysymtab_command_size;
  const std::uint32_t commands = target.version_command.empty() ? 3 : 4;
  // The symbol and its name come before the data, so that every offset
  // stays small however large the data is.
  const std::uint32_t symbol_at = header_size + commands_size;
  // The string table opens with a zero byte, so the symbol's name sits at offset 1, the value
  // written into its entry below.
  std::string names(1, '\0');
  names += layout.symbol;
  names += '\0';
  pad_to(names, 8);
  // One 64-bit symbol entry is 16 bytes, so the names follow it directly.
  const std::uint32_t names_at = symbol_at + 16;
  const auto names_end = static_cast<byte_count>(names_at + names.size());
  // Rounds up to the alignment: names ending at 312 with alignment 16 give 312 + (16 - 8) % 16 =
  // 320, and an end already aligned gets 0 from the outer modulo.
  const byte_count data_at = names_end + (layout.alignment - names_end % layout.alignment) % layout.alignment;
  const auto data_size = static_cast<std::uint64_t>(size);

  head.clear();
  tail.clear();
  put(head, 0xfeedfacf, 4);
  put(head, target.cpu_type, 4);
  put(head, target.cpu_subtype, 4);
  put(head, 1, 4);  // an object
  put(head, commands, 4);
  put(head, commands_size, 4);
  put(head, target.flags, 4);
  put(head, 0, 4);

  put(head, 0x19, 4);  // LC_SEGMENT_64: an object's one unnamed segment
  put(head, segment_command_size, 4);
  put_name16(head, "");
  // Address 0, then the data's size in memory, its file offset and its size in the file.
  put(head, 0, 8);
  put(head, data_size, 8);
  put(head, static_cast<std::uint64_t>(data_at), 8);
  put(head, data_size, 8);
  put(head, 7, 4);  // protections, as compilers write them in objects
  put(head, 7, 4);
  put(head, 1, 4);  // one section
  put(head, 0, 4);
  put_name16(head, section);
  put_name16(head, segment);
  put(head, 0, 8);
  put(head, data_size, 8);
  // The section's offset is only 4 bytes, which holds because data_at depends on the command and
  // name sizes, not on the data's size.
  put(head, static_cast<std::uint64_t>(data_at), 4);
  put(head, power_of(layout.alignment), 4);
  put(head, 0, 4);  // no relocations
  put(head, 0, 4);
  put(head, 0, 4);  // S_REGULAR
  put(head, 0, 4);
  put(head, 0, 4);
  put(head, 0, 4);

  head += target.version_command;

  put(head, 0x2, 4);  // LC_SYMTAB
  put(head, symtab_command_size, 4);
  put(head, symbol_at, 4);
  put(head, 1, 4);
  put(head, names_at, 4);
  put(head, names.size(), 4);

  put(head, 0xb, 4);  // LC_DYSYMTAB: no locals, one defined external, no undefined
  put(head, dysymtab_command_size, 4);
  put(head, 0, 4);
  put(head, 0, 4);
  put(head, 0, 4);
  put(head, 1, 4);
  put(head, 1, 4);
  put(head, 0, 4);
  // The remaining fields, offsets and counts of tables this object doesn't have, are zero.
  head.append(dysymtab_command_size - 32, '\0');

  put(head, 1, 4);  // the name's offset
  put(head, private_external_in_section, 1);
  put(head, 1, 1);  // the first section
  put(head, 0, 2);
  // Value 0 places the symbol at the start of the section, which starts at address 0.
  put(head, 0, 8);
  head += names;
  // Zero padding from the names' end to data_at, so the data appended after head lands at the
  // offset the section records.
  head.append(static_cast<std::size_t>(data_at - names_end), '\0');
  return true;
}

}  // namespace arraysrc::embed
