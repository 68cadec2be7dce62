/*
 * Checks array names for generated C and C++ and escapes any bytes into a string literal;
 * name_problem requires an identifier first, then compares it with each blank-separated word of
 * contract::keywords.
 */
#include "embed/c_names.h"

#include <string_view>

#include "embed/contract.h"

namespace arraysrc::embed {
namespace {

// The underscore counts as a letter, so a name may begin with it.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_c_identifier(const std::string& name) {
  if (name.empty() || !is_letter(name[0])) return false;
  for (const char c : name) {
    if (!is_letter(c) && !is_digit(c)) return false;
  }
  return true;
}

const char* name_problem(const std::string& name) {
  if (!is_c_identifier(name)) return "is no C identifier";
  // An empty word between two blanks never equals the name, which is a non-empty identifier by
  // now.
  for (std::string_view rest = contract::keywords; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    if (rest.substr(0, blank) == name) return "is a C or C++ keyword";
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return "";
}

std::string c_string_contents(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      escaped += '\\';
      escaped += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      // Three octal digits always: a digit that follows can't join the escape.
      escaped += '\\';
      // Three octal digits from the top bits down: 0x0a gives \012 and 0xe9 gives \351.
      escaped += static_cast<char>('0' + (byte >> 6));
      escaped += static_cast<char>('0' + ((byte >> 3) & 7));
      escaped += static_cast<char>('0' + (byte & 7));
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace arraysrc::embed
