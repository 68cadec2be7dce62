#include "embed/coff_object.h"

#include <string>

namespace arraysrc::embed {
namespace {

constexpr std::uint32_t file_header_size = 20;
constexpr std::uint32_t section_header_size = 40;
constexpr std::uint32_t symbol_size = 18;

constexpr std::uint32_t initialized_data = 0x00000040;
constexpr std::uint32_t memory_read = 0x40000000;
constexpr std::uint16_t absolute_section = 0xffff;
constexpr std::uint8_t class_external = 2;
constexpr std::uint8_t class_static = 3;

// COFF is little-endian whatever the machine that writes it.
void put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// An 8-byte name field: the name itself when it fits, else "/" and its
// offset in the string table for a section, or zeros and the offset for a symbol.
void put_name(std::string& out, const std::string& name, std::string& strings, bool section) {
  if (name.size() <= 8) {
    out += name;
    out.append(8 - name.size(), '\0');
    return;
  }
  const std::uint32_t offset = static_cast<std::uint32_t>(4 + strings.size());
  strings += name;
  strings += '\0';
  if (section) {
    std::string reference = "/";
    reference += std::to_string(offset);
    out += reference;
    out.append(8 - reference.size(), '\0');
  } else {
    put32(out, 0);
    put32(out, offset);
  }
}

void put_symbol(std::string& out, const std::string& name, std::string& strings, std::uint32_t value,
                std::uint16_t section, std::uint8_t storage, std::uint8_t auxiliaries) {
  put_name(out, name, strings, false);
  put32(out, value);
  put16(out, section);
  put16(out, 0);  // type: not a function
  out += static_cast<char>(storage);
  out += static_cast<char>(auxiliaries);
}

std::uint32_t alignment_bits(byte_count alignment) {
  std::uint32_t power = 0;
  while ((byte_count{1} << power) < alignment) ++power;
  return (power + 1) << 20;
}

}  // namespace

bool parse_coff_machine(const std::string& name, coff_machine& machine) {
  if (name == "x64") {
    machine = coff_machine::x64;
  } else if (name == "x86") {
    machine = coff_machine::x86;
  } else if (name == "arm64") {
    machine = coff_machine::arm64;
  } else {
    return false;
  }
  return true;
}

bool coff_frame(const coff_layout& layout, byte_count data_size, std::string& head, std::string& tail) {
  if (data_size > coff_largest_section) return false;
  const auto size = static_cast<std::uint32_t>(data_size);
  const bool x86 = layout.machine == coff_machine::x86;
  const std::uint32_t symbols = x86 ? 4 : 3;

  std::string strings;
  head.clear();
  tail.clear();
  put16(head, static_cast<std::uint32_t>(layout.machine));
  put16(head, 1);  // one section
  put32(head, 0);  // no time stamp: the same input gives the same object
  put32(head, file_header_size + section_header_size + size);
  put32(head, symbols);
  put16(head, 0);  // no optional header
  put16(head, 0);  // no characteristics
  put_name(head, layout.section, strings, true);
  put32(head, 0);  // virtual size and address: 0 in an object
  put32(head, 0);
  put32(head, size);
  put32(head, file_header_size + section_header_size);
  put32(head, 0);  // no relocations
  put32(head, 0);  // no line numbers
  put16(head, 0);
  put16(head, 0);
  put32(head, initialized_data | memory_read | alignment_bits(layout.alignment));

  put_symbol(tail, layout.section, strings, 0, 1, class_static, 1);
  put32(tail, size);  // the section's auxiliary record: its length, and nothing else
  tail.append(symbol_size - 4, '\0');
  // On x86, C names carry a leading underscore. (Appended, not concatenated:
  // GCC 12 warns wrongly of overlapping copies in `"_" + symbol`.)
  std::string symbol = x86 ? "_" : "";
  symbol += layout.symbol;
  put_symbol(tail, symbol, strings, 0, 1, class_external, 0);
  // lld-link and link.exe /SAFESEH take an x86 object only when it says it
  // has no exception handlers to register.
  if (x86) put_symbol(tail, "@feat.00", strings, 1, absolute_section, class_static, 0);
  put32(tail, static_cast<std::uint32_t>(4 + strings.size()));
  tail += strings;

  return true;
}

write_result write_coff_object(const std::string& path, byte_reader& reader, const coff_layout& layout,
                               const files::file_status& input) {
  std::string head;
  std::string tail;
  if (!coff_frame(layout, total_size(reader), head, tail)) return write_result::failed;
  return write_framed(path, head, reader, tail, input);
}

}  // namespace arraysrc::embed
