// The files arraysrc-embed writes: each replaced in one step, and left
// untouched, content and time, when it would hold what it holds already, so
// that nothing built from it is rebuilt for nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "arraysrc/array_writer.h"
#include "files/input_file.h"
#include "files/output_file.h"

namespace arraysrc::embed {

enum class write_result { written, not_opened, failed, read_failed };

/// Writes `text` as the whole of `path`. `input` is refused as the output.
write_result write_text(const std::string& path, const std::string& text, const files::file_status& input);

/// Writes the tool's own text for `input`, from its start, into `path`; an
/// `opening` given replaces its define line and its declaration's opening.
write_result write_array_text(const std::string& path, files::input_file& input, const std::string& name,
                              const std::string& opening = "");

/// An output written in pieces and compared, as it goes, with what the file
/// held; with `hashing` set, the pieces' bytes are hashed on the way.
struct piecewise_output {
  files::output_file output;
  bool same = false;
  bool hashing = false;
  std::uint64_t hash = 0;
  byte_count written = 0;
};

/// Opens `path` for writing in pieces. `input` is refused as the output.
write_result begin_pieces(piecewise_output& pieces, const std::string& path, const files::file_status& input);

/// Appends `length` bytes; false (the output discarded) if the write failed.
bool write_piece(piecewise_output& pieces, const unsigned char* bytes, std::size_t length);

/// Appends exactly `size` bytes read from `in` through the read buffer;
/// read_failed or failed (the output discarded) when fewer came or a write failed.
write_result copy_piece(piecewise_output& pieces, std::FILE* in, byte_count size);

/// Puts the output in place, or leaves the file untouched when it held exactly this.
write_result finish_pieces(piecewise_output& pieces);

/// Writes `head`, all of `input` from its start, one zero byte when
/// `zero_after`, and `tail` into `path`; sets `*hash`, when given, to the
/// hash of everything written. `input` is refused as the output.
write_result write_framed_copy(const std::string& path, files::input_file& input, const std::string& head,
                               bool zero_after, const std::string& tail, std::uint64_t* hash = nullptr);

/// Starts a 64-bit FNV-1a hash.
inline constexpr std::uint64_t hash_start = 0xcbf29ce484222325u;

/// Feeds `length` bytes into a 64-bit FNV-1a hash.
std::uint64_t hash_bytes(std::uint64_t hash, const unsigned char* bytes, std::size_t length);

/// The exit status for one output's result, with its message when it failed;
/// `input` names the file a failed read came from.
int reported(const std::string& program, const std::string& path, write_result result,
             const std::string& input = "");

}  // namespace arraysrc::embed
