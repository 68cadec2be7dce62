/*
 * Keeps a tab-separated record of where each file's bytes lie in a bundle's object, so that a
 * later run can copy unchanged files from it. A heading binds the record to the command line's
 * hash, the object's path and the object's state. read_placements trusts lines only under a
 * matching heading, reuse_placements marks the pieces whose file state equals the recorded one,
 * and write_placements rewrites the whole record after each object is written.
 */
#include "embed/placements.h"

#include <algorithm>
#include <cstdlib>

#include "embed/embed_text.h"
#include "embed/outputs.h"

namespace arraysrc::embed {
namespace {

// The object's own state is part of the heading, so any later change to the object makes every
// recorded line unusable.
std::string record_heading(const std::string& object, std::uint64_t arguments_hash) {
  return "arraysrc-embed placements " + hexadecimal(arguments_hash) + '\t' + object + '\t' +
         file_state(files::status_of(object)) + '\n';
}

// A field of 16 hexadecimal digits; false for anything else.
bool read_hexadecimal(const std::string& text, std::uint64_t& value) {
  if (text.size() != 16) return false;
  char* end = nullptr;
  // The end pointer must land on the string's end, so a field holding any character strtoull stops
  // at is rejected.
  value = std::strtoull(text.c_str(), &end, 16);
  return end == text.c_str() + text.size();
}

}  // namespace

// Kind in decimal, then five fields in hexadecimal. read_placements rebuilds this string from a
// line's fields 1 to 6, so the two must keep this layout.
std::string file_state(const files::file_status& status) {
  return decimal(static_cast<byte_count>(status.kind)) + '\t' + hexadecimal(status.size) + '\t' +
         hexadecimal(status.modified) + '\t' + hexadecimal(status.status_changed) + '\t' +
         hexadecimal(status.device) + '\t' + hexadecimal(status.index);
}

placements read_placements(const std::string& record, const std::string& object, std::uint64_t arguments_hash) {
  placements last;
  std::string text;
  const std::string heading = record_heading(object, arguments_hash);
  if (!read_text(record, text) || text.compare(0, heading.size(), heading) != 0) return last;
  // Each line: path, then the state's six fields, where the bytes lie and their hash.
  for (std::size_t at = heading.size(); at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // A last line without its newline, or any line below with other than nine fields or a bad
    // number, discards the whole record, not just that line.
    if (end == std::string::npos) return placements();
    std::vector<std::string> fields;
    // The last field runs up to the newline because min() caps the tab search at `end`: `a\tb\n`
    // gives fields a and b.
    for (std::size_t field = at; field <= end;) {
      const std::size_t tab = std::min(text.find('\t', field), end);
      fields.push_back(text.substr(field, tab - field));
      field = tab + 1;
    }
    std::uint64_t where = 0;
    placed_piece piece;
    if (fields.size() != 9 || !read_hexadecimal(fields[7], where) || !read_hexadecimal(fields[8], piece.hash)) {
      return placements();
    }
    piece.at = static_cast<byte_count>(where);
    piece.state = fields[1];
    for (std::size_t i = 2; i <= 6; ++i) piece.state += '\t' + fields[i];
    // A path recorded twice keeps its last line.
    last[fields[0]] = piece;
    at = end + 1;
  }
  return last;
}

void reuse_placements(std::vector<byte_piece>& pieces, const placements& last) {
  if (last.empty()) return;
  for (byte_piece& piece : pieces) {
    const auto found = last.find(piece.path);
    if (found == last.end() || found->second.state != file_state(piece.seen)) continue;
    piece.reused_at = found->second.at;
    // The compared state includes the size, so `seen.size` is the size the recorded bytes had.
    piece.size = static_cast<byte_count>(piece.seen.size);
    piece.hash = found->second.hash;
  }
}

bool write_placements(const std::string& record, const std::string& object, std::uint64_t arguments_hash,
                      const std::vector<byte_piece>& pieces, byte_count data_at) {
  std::string text = record_heading(object, arguments_hash);
  for (const byte_piece& piece : pieces) {
    // A name that holds the record's separators isn't recorded: the next run reads every file.
    if (piece.path.find_first_of("\t\n") != std::string::npos || piece.seen.kind != files::file_kind::regular) {
      (void)files::remove_if_present(record);
      return true;
    }
    // Each position is absolute in the object: `data_at` plus the piece's offset within the data.
    text += piece.path + '\t' + file_state(piece.seen) + '\t' + hexadecimal(static_cast<std::uint64_t>(data_at + piece.offset)) +
            '\t' + hexadecimal(piece.hash) + '\n';
  }
  return write_text(record, text, files::file_status{}) == write_result::written;
}

}  // namespace arraysrc::embed
