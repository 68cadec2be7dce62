// The texts of a bundle: the header that declares its table and lookup, and
// the data source that defines them over one blob of every file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arraysrc/byte_count.h"
#include "embed/bundle_files.h"
#include "embed/layout.h"

namespace arraysrc::embed {

/// Every file's alignment in the blob: the one asked for, else 16.
byte_count file_alignment(const data_layout& layout);

/// The header: the table's type, the count, the table and the lookup.
std::string bundle_header(const std::string& name, std::size_t count);

/// The data source for the bundle `name`: the blob (`.incbin` of `blob_path`
/// under GCC and Clang; elsewhere the array text `array_include` beside it,
/// or, with `blob_object`, an object file linked in beside it), the table
/// and the lookup.
std::string bundle_source(const std::string& name, const data_layout& layout, bool blob_object,
                          const std::vector<bundle_file>& files, byte_count blob_size, std::uint64_t hash,
                          const std::string& blob_path, const std::string& array_include);

/// The blob's assembler name.
std::string bundle_symbol(const std::string& name);

/// The blob's name in C, and in its array text.
std::string bundle_bytes_name(const std::string& name);

/// What the blob's array text opens with: its declaration, aligned and placed.
std::string bundle_array_opening(const std::string& name);

}  // namespace arraysrc::embed
