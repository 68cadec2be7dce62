// How embedded bytes lie in memory: TEXT's zero byte, an alignment and a section.
#pragma once

#include <string>

#include "arraysrc/byte_count.h"

namespace arraysrc::embed {

/// How the bytes lie in memory, as the options ask.
struct data_layout {
  bool text = false;          // one zero byte follows the data, not counted in its size
  byte_count alignment = 0;   // a power of two; 0 where none was asked for
  std::string section;        // the section to place the data in; "" for the usual one
};

/// Where an object file written here holds its bytes, and their name.
struct object_layout {
  std::string section;        // "" for the format's usual read-only data
  byte_count alignment = 16;  // a power of two
  std::string symbol;         // as the assembler and the linker name it
};

/// True when an alignment or a section was asked for.
bool has_placement(const data_layout& layout);

/// Reads an alignment every assembler and compiler takes: a power of two up to a page.
bool parse_alignment(const std::string& text, byte_count& alignment);

/// True for a section name made of letters, digits, `.`, `_`, `$` and `,`
/// (Mach-O's "segment,section").
bool is_section_name(const std::string& name);

}  // namespace arraysrc::embed
