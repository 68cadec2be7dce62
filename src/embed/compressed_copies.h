// Pre-compressed copies of a bundle's files, as web servers send them: made
// once per content and kept in a folder keyed by the bytes' hash, since
// brotli at its best quality runs at about a megabyte a second.
#pragma once

#include <cstdint>
#include <string>

#include "arraysrc/byte_count.h"

namespace arraysrc::embed {

enum class codec { gzip, brotli };

/// "gzip" or "br", as --compress names them and HTTP's Content-Encoding does.
bool parse_codec(const std::string& name, codec& which);

/// The package this build of the tool lacks for `which`, or "" when it can
/// make its copies.
const char* missing_library(codec which);

/// Where the copy of content with `hash` and `size` lies in `cache`.
std::string cached_copy_path(const std::string& cache, codec which, std::uint64_t hash, byte_count size);

/// Compresses the file at `source` into `target`, replaced in one step: gzip
/// from zlib at level 9 with no time or name in its header, brotli at quality
/// 11. Reads and writes a piece at a time, so memory stays bounded whatever
/// the size. False, with `problem` saying why, when it failed.
bool compress_file(codec which, const std::string& source, const std::string& target, std::string& problem);

}  // namespace arraysrc::embed
