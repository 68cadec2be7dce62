// What may stand in generated C and C++ text: names that declare in both
// languages, and any bytes as a string literal.
#pragma once

#include <string>

namespace arraysrc::embed {

/// What is wrong with `name` as the name of an array in C and C++: "" when
/// nothing, else "is no C identifier" or "is a C or C++ keyword".
const char* name_problem(const std::string& name);

/// True for a name of letters, digits and underscores, not starting with a digit.
bool is_c_identifier(const std::string& name);

/// `text` as the inside of a C string literal that every C and C++ standard
/// reads back as the same bytes: quotes, backslashes and `?` (against
/// trigraphs) escaped, and every byte outside printable ASCII in octal.
std::string c_string_contents(const std::string& text);

}  // namespace arraysrc::embed
