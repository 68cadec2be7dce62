// The texts of a bundle: the header that declares its table and lookup, and
// the data source that defines them over one blob of every file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arraysrc/byte_count.h"
#include "embed/bundle_files.h"
#include "embed/layout.h"
#include "embed/mime_types.h"
#include "embed/request.h"

namespace arraysrc::embed {

/// Every file's alignment in the blob: the one asked for, else 16.
byte_count file_alignment(const data_layout& layout);

/// The header: the table's type, the count, the table and the lookup. It
/// changes only with the bundle's name (and whether it is live), so that no
/// file that includes it recompiles when files are added, removed or changed.
/// A live bundle's count and table are functions behind the same names.
/// With `reader`, it declares `<name>_read` too (STORE compressed).
std::string bundle_header(const std::string& name, bool live = false, bool reader = false);

/// The header without its first line, as a data source repeats it.
std::string bundle_declarations(const std::string& name, bool live = false, bool reader = false);

/// Where a bundle's data source finds the blob.
struct blob_reference {
  object_format format = object_format::data_source;
  std::string path;           // the blob, as the assembler is given it
  std::string array_include;  // its array text, beside the data source
  std::string object_symbol;  // its symbol in a COFF, ELF or Mach-O object
};

/// The data source for the bundle `name`: the blob (an object linked in
/// beside it; `.incbin` of the blob under GCC and Clang, and elsewhere its
/// array text or its COFF object), the table and the lookup; with `reader`,
/// `<name>_read` and its decoder.
std::string bundle_source(const std::string& name, const data_layout& layout, const blob_reference& blob,
                          const std::vector<bundle_file>& files, byte_count blob_size, std::uint64_t hash,
                          const std::vector<mime_override>& types, bool reader = false);

/// The data source for a bundle whose ELF object holds the table and the
/// index: the lookup alone, the same text for every version of the files.
std::string bundle_lookup_source(const std::string& name, bool reader = false);

/// Where each path goes in the lookup's index: a power of two of slots, at
/// least twice the files, each holding 0 or the index of a file plus one at
/// the first free slot from its path's 32-bit FNV-1a hash on.
std::vector<byte_count> path_slots(const std::vector<bundle_file>& files);

/// A file's `etag`, as a C string literal: the quoted hash of its bytes.
std::string etag_literal(std::uint64_t hash);

/// The blob's assembler name.
std::string bundle_symbol(const std::string& name);

/// A hash of where every file lies in the blob. The blob's object names its
/// symbol after it, so that a table and an object of different runs, which
/// would disagree, fail to link rather than link wrong bytes.
std::uint64_t placement_hash(const std::vector<bundle_file>& files, byte_count blob_size);

/// The blob's symbol where it lies in an object of its own.
std::string blob_object_symbol(const std::string& name, std::uint64_t placement);

/// The blob's name in C, and in its array text.
std::string bundle_bytes_name(const std::string& name);

/// What the blob's array text opens with: its declaration, aligned and placed.
std::string bundle_array_opening(const std::string& name);

}  // namespace arraysrc::embed
