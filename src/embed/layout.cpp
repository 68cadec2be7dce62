/*
 * Validates the placement options for embedded data: whether any was asked for, a decimal
 * power-of-two alignment within the contract's limit, and the characters of a section name.
 */
#include "embed/layout.h"

#include "embed/contract.h"

namespace arraysrc::embed {

bool has_placement(const data_layout& layout) { return layout.alignment > 0 || !layout.section.empty(); }

bool parse_alignment(const std::string& text, byte_count& alignment) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  alignment = std::stoll(text);
  // Four digits at most keeps std::stoll from overflowing; then 64 passes because 64 & 63 is 0,
  // while 48 fails because 48 & 47 is 32.
  return alignment >= 1 && alignment <= std::stoll(std::string(contract::largest_alignment)) &&
         (alignment & (alignment - 1)) == 0;
}

bool is_section_name(const std::string& name) {
  return !name.empty() && name.find_first_not_of(contract::section_characters) == std::string::npos;
}

}  // namespace arraysrc::embed
