// The texts that arraysrc_embed's build rules generate around the tool's own
// array text: the header the user includes and, for the object mode, the
// data source that defines the array once.
#pragma once

#include <cstdint>
#include <string>

#include "arraysrc/byte_count.h"
#include "embed/layout.h"

namespace arraysrc::embed {

/// What every generated text needs to know about the data.
struct embedded_data {
  std::string name;         // the array's name
  byte_count size = 0;      // the input's size in bytes
  std::uint64_t hash = 0;   // a hash of the bytes, so the texts change with them
  data_layout layout;
  // The files the texts name, as an #include or #embed beside them finds them.
  std::string header_include;  // the header, for the data source
  std::string bytes_include;   // the copy of the input
  std::string array_include;   // its array text
};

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
/// line's exact text (the automatic mode, no options). `one_definition` for
/// the object mode's data source, which defines the array once.
std::string array_opening(const embedded_data& data, bool one_definition);

/// The preprocessor line that opens what only GCC and Clang, with a GNU
/// assembler for ELF, COFF or Mach-O, take: top-level `__asm__`.
extern const char* const gnu_assembler_condition;

/// A top-level `__asm__` that defines `symbol`, aligned to `alignment`, in a
/// read-only section (`section`, or one of its own), hidden from other
/// modules: the bytes of the file at `bytes_path` (as the assembler is given
/// it), or one zero byte when `has_bytes` is false. It opens with a
/// declaration named after `hash`, the bytes' hash: a cache that keys on the
/// preprocessed text, which doesn't look into the file, still sees new bytes.
/// Data of a gibibyte and more goes into x86-64's large section; a size no
/// target's code reaches past stops the compile with a message there.
std::string incbin_definition(const std::string& symbol, const std::string& bytes_path, bool has_bytes,
                              byte_count size, byte_count alignment, const std::string& section, std::uint64_t hash);

/// The object mode's data source where the bytes are in an object of their
/// own: the header's declaration alone, which never changes with the bytes.
std::string object_stub(const embedded_data& data);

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

/// The first line of a text that only declares data, or names no byte of
/// it: it changes with the size alone.
std::string size_banner(byte_count size);

/// Lines that stop a compile where `condition` holds with "arraysrc: " and
/// `problem`; "" where there is no problem. An empty condition always stops it.
std::string compile_error(const std::string& condition, const std::string& problem);

/// `value` as 16 hexadecimal digits.
std::string hexadecimal(std::uint64_t value);

/// `value` in decimal.
std::string decimal(byte_count value);

}  // namespace arraysrc::embed
