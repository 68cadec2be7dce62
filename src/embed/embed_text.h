// The texts that arraysrc_embed's build rules generate around the tool's own
// array text: the header the user includes and, for the object mode, the
// data source that defines the array once.
#pragma once

#include <cstdint>
#include <string>

#include "arraysrc/array_writer.h"

namespace arraysrc::embed {

enum class embed_mode {
  automatic,  // #embed where the compiler has it, else the array text
  array,      // the array text alone, as the command line writes it
  object,     // one definition in a data source; the header declares it
};

/// How the bytes lie in memory, as the options ask.
struct data_layout {
  bool text = false;          // one zero byte follows the data, not counted in its size
  byte_count alignment = 0;   // a power of two; 0 where none was asked for
  std::string section;        // the section to place the data in; "" for the usual one
};

/// What every generated text needs to know about the data.
struct embedded_data {
  std::string name;         // the array's name
  byte_count size = 0;      // the input's size in bytes
  std::uint64_t hash = 0;   // a hash of the bytes, so the texts change with them
  std::string header_name;  // the header's file name; the side files sit beside it
  data_layout layout;
};

/// True for a section name made of letters, digits, `.`, `_`, `$` and `,`
/// (Mach-O's "segment,section").
bool is_section_name(const std::string& name);

/// Suffixes of the side files, appended to the header's own name: the copy
/// of the input (with TEXT's zero byte), and the tool's text of that copy.
inline constexpr const char* bytes_suffix = ".arraysrc-bytes.inc";
inline constexpr const char* array_suffix = ".arraysrc-array.inc";

/// The header for the automatic mode: #embed of the copy where the compiler
/// has it, the tool's text otherwise.
std::string embed_header(const embedded_data& data);

/// The header for the object mode: the size and a declaration of the array,
/// under the assembler name `symbol` where the compiler takes one.
std::string object_header(const embedded_data& data, const std::string& symbol);

/// The data source for the object mode, beside the header: `.incbin` of the
/// copy (at `bytes_path`, as the assembler will be given it) under GCC and
/// Clang, the tool's text elsewhere.
std::string object_source(const embedded_data& data, const std::string& symbol, const std::string& bytes_path);

/// What the array text beside the header opens with in place of the
/// command line's define line and declaration: "" where it is the command
/// line's exact text (the automatic mode, no options).
std::string array_opening(const embedded_data& data, embed_mode mode);

/// The preprocessor line that opens what only GCC and Clang, with a GNU
/// assembler for ELF, COFF or Mach-O, take: top-level `__asm__`.
extern const char* const gnu_assembler_condition;

/// A top-level `__asm__` that defines `symbol`, aligned to `alignment`, in a
/// read-only section (`section`, or one of its own), hidden from other
/// modules: the bytes of the file at `bytes_path` (as the assembler is given
/// it), or one zero byte when `has_bytes` is false.
std::string incbin_definition(const std::string& symbol, const std::string& bytes_path, bool has_bytes,
                              byte_count alignment, const std::string& section);

/// Preprocessor lines that define `macro` as what the compiler at hand takes,
/// written before a declaration, to align it to `alignment` (when not 0) and
/// place it in `section` (when given): MSVC's `__declspec`, GCC's attribute
/// (any language mode), `alignas` from C++11, `_Alignas` from C11. A
/// compiler that has none of them stops at an #error when `required`, and
/// otherwise gets nothing.
std::string layout_macro(const std::string& macro, byte_count alignment, const std::string& section, bool required);

/// The first line of every text that defines data: where it came from, and
/// a hash that changes with the data, so that caches which don't look into
/// #embed's or .incbin's file still see new data.
std::string generated_banner(byte_count size, std::uint64_t hash);

/// `value` in decimal.
std::string decimal(byte_count value);

}  // namespace arraysrc::embed
