// Pre-compressed copies of a bundle's files, as web servers send them: made
// once per content and kept in a folder keyed by the bytes' hash, since
// brotli at its best quality runs at about a megabyte a second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

/// Compresses the regular file at `source` into `copy`: gzip from zlib at
/// level 9 with no time or name in its header, brotli at quality 11. Safe to
/// run on several threads at once. False, with `problem` saying why.
bool compress_into(codec which, const std::string& source, std::vector<unsigned char>& copy, std::string& problem);

/// True where the gzip file at `copy` decodes, whole, to `size` bytes whose
/// FNV-1a hash is `hash`: a copy that stands in for the bytes is checked
/// before it is stored alone.
bool gzip_holds(const std::string& copy, std::uint64_t hash, byte_count size);

/// One copy to make: what `make_copies` fills in.
struct copy_job {
  codec which = codec::gzip;
  std::string source;
  std::string target;  // where the copy goes, replaced in one step
  std::vector<unsigned char> copy;
  std::string problem;
  bool made = false;
};

/// Makes every job's copy on up to `threads` threads and writes each to its
/// target in the jobs' order, holding at most twice `threads` copies in
/// memory at once; the files written are the same whatever the count. False,
/// with `problem` saying why, at the first job that failed.
bool make_copies(std::vector<copy_job>& jobs, unsigned threads, std::string& problem);

}  // namespace arraysrc::embed
