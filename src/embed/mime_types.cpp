/*
 * Maps a bundled file's extension to the media type a server sends, and tells whether it names an
 * already compressed format. Extensions are taken from the last path component and compared
 * without regard to ASCII case. Overrides from --mime-type are searched from the last given back,
 * then the built-in table, then application/octet-stream; mime_lookup_order gives the same
 * sequence as a flat list so the live reader can search it the same way.
 */
#include "embed/mime_types.h"

namespace arraysrc::embed {
namespace {

struct mime_entry {
  const char* extension;
  const char* type;
};

// The web's types and the common assets'. Text that browsers decode gets
// its charset, so that a page's non-ASCII text shows as written.
const mime_entry built_in[] = {
    {"html", "text/html; charset=utf-8"},       {"htm", "text/html; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},         {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},  {"json", "application/json; charset=utf-8"},
    {"map", "application/json; charset=utf-8"}, {"webmanifest", "application/manifest+json; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},       {"md", "text/markdown; charset=utf-8"},
    {"csv", "text/csv; charset=utf-8"},         {"xml", "application/xml; charset=utf-8"},
    {"svg", "image/svg+xml; charset=utf-8"},    {"png", "image/png"},
    {"jpg", "image/jpeg"},                      {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},                       {"webp", "image/webp"},
    {"avif", "image/avif"},                     {"ico", "image/vnd.microsoft.icon"},
    {"bmp", "image/bmp"},                       {"woff", "font/woff"},
    {"woff2", "font/woff2"},                    {"ttf", "font/ttf"},
    {"otf", "font/otf"},                        {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},                 {"zip", "application/zip"},
    {"gz", "application/gzip"},                 {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},                       {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},                       {"opus", "audio/opus"},
    {"flac", "audio/flac"},                     {"mp4", "video/mp4"},
    {"webm", "video/webm"},                     {"ogv", "video/ogg"},
    {"glb", "model/gltf-binary"},               {"gltf", "model/gltf+json"},
};

// Formats that carry their own compression.
const char* const compressed_formats[] = {
    "png", "jpg", "jpeg", "gif", "webp", "avif", "heic", "jxl", "woff", "woff2", "zip", "gz", "tgz", "br", "bz2",
    "xz", "zst", "7z", "rar", "jar", "apk", "mp3", "m4a", "aac", "ogg", "oga", "opus", "flac", "mp4", "m4v",
    "webm", "ogv", "mov", "mkv", "avi",
};

// Equal length first, then byte by byte with only A to Z folded, so "PNG" matches "png" but
// non-ASCII letters must match exactly.
bool same_extension(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Only the text after the last dot of the final component counts: "a/b.tar.gz" gives "gz",
// "v2.d/readme" gives "" because the dot lies before the slash, and ".htaccess" gives "" because a
// leading dot marks a hidden name, not an extension.
std::string_view extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? "" : name.substr(dot + 1);
}

}  // namespace

// ".svg=image/svg+xml" gives extension svg; "=x" and "svg=" fail on the equals position, while
// ".=x" and "a/b=x" fail at the end, after the dot is dropped or a slash is found.
bool parse_mime_override(const std::string& text, mime_override& entry) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return false;
  entry.extension = text.substr(0, equals);
  if (entry.extension[0] == '.') entry.extension.erase(0, 1);
  entry.type = text.substr(equals + 1);
  // The type goes into a C string literal and an HTTP header as it stands.
  for (const char c : entry.type) {
    // Only printable ASCII other than a quote or a backslash is kept, so no escaping is needed in
    // either place.
    if (c < ' ' || c > '~' || c == '"' || c == '\\') return false;
  }
  return !entry.extension.empty() && entry.extension.find('/') == std::string::npos;
}

bool compressed_already(std::string_view path) {
  const std::string_view extension = extension_of(path);
  for (const char* format : compressed_formats) {
    if (same_extension(format, extension)) return true;
  }
  return false;
}

std::string mime_type(std::string_view path, const std::vector<mime_override>& overrides) {
  const std::string_view extension = extension_of(path);
  // Searched from the back, so the last override given for an extension wins over earlier ones and
  // over the built-in table.
  for (std::size_t i = overrides.size(); i-- > 0;) {
    if (same_extension(overrides[i].extension, extension)) return overrides[i].type;
  }
  for (const mime_entry& entry : built_in) {
    if (same_extension(entry.extension, extension)) return entry.type;
  }
  return "application/octet-stream";
}

std::vector<mime_override> mime_lookup_order(const std::vector<mime_override>& overrides) {
  // Reversed so the last given comes first; duplicates and built-in entries they shadow stay in
  // the list, unreachable by a first-match search.
  std::vector<mime_override> order(overrides.rbegin(), overrides.rend());
  for (const mime_entry& entry : built_in) order.push_back({entry.extension, entry.type});
  return order;
}

}  // namespace arraysrc::embed
