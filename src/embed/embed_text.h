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

/// What every generated text needs to know about the data.
struct embedded_data {
  std::string name;         // the array's name
  byte_count size = 0;      // the input's size in bytes
  std::uint64_t hash = 0;   // a hash of the bytes, so the texts change with them
  std::string header_name;  // the header's file name; the side files sit beside it
};

/// Suffixes of the side files, appended to the header's own name: the copy
/// of the input, and the tool's text.
inline constexpr const char* bytes_suffix = ".arraysrc-bytes.inc";
inline constexpr const char* array_suffix = ".arraysrc-array.inc";

/// Starts a 64-bit FNV-1a hash.
inline constexpr std::uint64_t hash_start = 0xcbf29ce484222325u;

/// Feeds `length` bytes into a 64-bit FNV-1a hash.
std::uint64_t hash_bytes(std::uint64_t hash, const unsigned char* bytes, std::size_t length);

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

}  // namespace arraysrc::embed
