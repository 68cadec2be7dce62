/*
 * Takes paths apart and compares them as UTF-8 strings. as_path and as_utf8 go through
 * std::filesystem's u8 forms, so the bytes survive as given. normal_absolute lets two spellings be
 * compared before their files exist. same_path is the only function that asks about the files
 * themselves, through status_of.
 */
#include "files/paths.h"

#include <filesystem>

#include "files/file_system.h"

namespace arraysrc::files {
namespace {

std::filesystem::path as_path(const std::string& utf8_path) {
  return std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end()));
}

std::string as_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path normal_absolute(const std::string& utf8_path) {
  std::error_code ignored;
  return std::filesystem::absolute(as_path(utf8_path), ignored).lexically_normal();
}

}  // namespace

bool same_path(const std::string& a, const std::string& b) {
  return same_file(status_of(a), status_of(b)) || normal_absolute(a) == normal_absolute(b);
}

bool relative_below(const std::string& base, const std::string& path, std::string& relative) {
  const std::filesystem::path below = normal_absolute(path).lexically_relative(normal_absolute(base));
  relative = as_utf8(below);
  // Base "/a" with path "/a/b/c" gives "b/c" and true. "/a" itself gives "." and "/x" gives
  // "../x", and both return false.
  return !below.empty() && relative != "." && relative != ".." && relative.rfind("../", 0) != 0;
}

std::string parent_folder(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  // "/f" gives "/", "d/f" gives "d", and "f" gives ".".
  return separator == std::string::npos ? "." : separator == 0 ? "/" : path.substr(0, separator);
}

std::string base_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace arraysrc::files
