// The files arraysrc-embed writes: each replaced in one step, and left
// untouched, content and time, when it would hold what it holds already, so
// that nothing built from it is rebuilt for nothing.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "arraysrc/byte_count.h"
#include "embed/byte_reader.h"
#include "files/output_file.h"

namespace arraysrc::embed {

enum class write_result { written, not_opened, failed, read_failed };

/// An output written in pieces and compared, as it goes, with what the file held.
struct piecewise_output {
  // The streams' buffers, so that they outlive the streams.
  std::unique_ptr<char[]> buffer;
  std::unique_ptr<char[]> previous_buffer;
  files::output_file output;
  bool same = false;
};

/// Opens `path` for writing in pieces. `input` is refused as the output.
write_result begin_pieces(piecewise_output& pieces, const std::string& path, const files::file_status& input);

/// Appends `bytes`; false (the output discarded) if the write failed.
bool write_piece(piecewise_output& pieces, std::span<const unsigned char> bytes);

/// Appends `text`; false (the output discarded) if the write failed.
bool write_piece(piecewise_output& pieces, const std::string& text);

/// Appends everything `reader` has left; read_failed or failed (the output
/// discarded) when a read or a write failed.
write_result write_read_bytes(piecewise_output& pieces, byte_reader& reader);

/// Puts the output in place, or leaves the file untouched when it held exactly this.
write_result finish_pieces(piecewise_output& pieces);

/// Writes `head`, everything `reader` has, then `tail` as the whole of `path`:
/// an object file around its data. `input` is refused as the output.
write_result write_framed(const std::string& path, const std::string& head, byte_reader& reader,
                          const std::string& tail, const files::file_status& input);

/// Writes `text` as the whole of `path`. `input` is refused as the output.
write_result write_text(const std::string& path, const std::string& text, const files::file_status& input);

/// Writes everything `reader` has as the whole of `path`. `input` is refused as the output.
write_result write_copy(const std::string& path, byte_reader& reader, const files::file_status& input);

/// Writes the tool's array text of everything `reader` has, which must be
/// `size` bytes, into `path`: the define line and declaration of `name`, or
/// `opening` in their place when given. `input` is refused as the output.
write_result write_array_text(const std::string& path, byte_reader& reader, byte_count size,
                              const std::string& name, const std::string& opening, const files::file_status& input);

/// The exit status for one output's result, with its message when it failed;
/// `input` names the file a failed read came from.
int reported(const std::string& program, const std::string& path, write_result result,
             const std::string& input = "");

/// The whole of a small file, such as a record an earlier run left; false
/// if it can't be read.
bool read_text(const std::string& path, std::string& text);

}  // namespace arraysrc::embed
