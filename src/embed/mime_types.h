// The media type a web server sends for a bundled file, from its extension.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arraysrc::embed {

/// An extension (without its dot, compared without regard to ASCII case)
/// and the type it stands for, added to or over the built-in table.
struct mime_override {
  std::string extension;
  std::string type;
};

/// Reads "ext=type", as --mime-type gives it; false for anything else.
bool parse_mime_override(const std::string& text, mime_override& entry);

/// The type of the file at `path` ('/'-separated): the last override for its
/// extension, else the built-in table's (text, JavaScript, JSON and SVG with
/// "; charset=utf-8"), else "application/octet-stream".
std::string mime_type(std::string_view path, const std::vector<mime_override>& overrides);

/// True for a file whose extension names a format that is compressed
/// already (images, fonts, archives, audio and video): gzip and brotli
/// can't shrink it enough to be worth their time.
bool compressed_already(std::string_view path);

/// Every extension and its type in the order `mime_type` looks them up: the
/// overrides, last given first, then the built-in table.
std::vector<mime_override> mime_lookup_order(const std::vector<mime_override>& overrides);

}  // namespace arraysrc::embed
