// Helpers shared by the tests: an independent, deliberately naive rendering
// of the expected array text, and small file utilities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace arraysrc::testing {

using bytes = std::vector<unsigned char>;

struct stream_closer {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using stream_ptr = std::unique_ptr<std::FILE, stream_closer>;

/// The expected output, built one formatted entry at a time, with none of the
/// writer's tables or blocks.
inline std::string expected_array(const std::string& name, const bytes& input) {
  std::string text = "#define " + name + "_SIZE " + std::to_string(input.size()) + "\n" +
                     "static const unsigned char " + name + "[] = {\n    ";
  if (input.empty()) return text + "0x00 };\n";
  char entry[16];
  for (std::size_t i = 0; i + 1 < input.size(); ++i) {
    std::snprintf(entry, sizeof entry, "0x%02X, ", input[i]);
    text += entry;
    if ((i + 1) % 12 == 0) text += "\n    ";
  }
  std::snprintf(entry, sizeof entry, "0x%02X };\n", input.back());
  return text + entry;
}

/// Output length for a non-empty input of `n` bytes and a name of `l` bytes.
inline std::uint64_t formula_size(std::uint64_t l, std::uint64_t n) {
  const std::uint64_t digits = std::to_string(n).size();
  return 55 + 2 * l + digits + 6 * n + 5 * ((n - 1) / 12);
}

inline bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> value(0, 255);
  bytes result(n);
  for (auto& b : result) b = static_cast<unsigned char>(value(engine));
  return result;
}

/// Everything in `stream` from its start.
inline std::string read_stream(std::FILE* stream) {
  std::string text;
  std::rewind(stream);
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
  return text;
}

/// A path as UTF-8, and back, the same on every platform.
inline std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// The whole of the file at the UTF-8 `path`, or "<missing>".
inline std::string read_file(const std::string& path) {
  std::ifstream file(from_utf8(path), std::ios::binary);
  if (!file) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream file(from_utf8(path), std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

/// A nameless scratch stream for reading and writing, gone when closed. Not
/// std::tmpfile: Windows' C library makes that file in the root of the
/// current drive under a name that two test processes can both pick, and
/// hands back null when it can't. Null only if no temporary file can be made.
inline stream_ptr scratch_stream() {
  static std::random_device seed;
  static unsigned counter = 0;
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        folder / ("arraysrc_scratch_" + std::to_string(seed()) + "_" + std::to_string(++counter));
#ifdef _WIN32
    // "D": removed when closed. (The C library MinGW links has no "x".)
    if (std::FILE* stream = _wfopen(path.c_str(), L"w+bD")) return stream_ptr(stream);
#else
    if (std::FILE* stream = std::fopen(path.c_str(), "w+bx")) {
      std::filesystem::remove(path, ignored);
      return stream_ptr(stream);
    }
#endif
  }
  return stream_ptr();
}

/// A stream on which every write fails, as on a full disk, on any platform:
/// the built tool opened for reading, so no file is made that two runs of
/// the suite could share or leave behind.
inline stream_ptr unwritable_stream() { return stream_ptr(std::fopen(ARRAYSRC_TOOL_PATH, "rb")); }

inline std::string as_text(const bytes& input) { return std::string(input.begin(), input.end()); }

}  // namespace arraysrc::testing
