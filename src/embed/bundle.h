// Bundles: many files embedded as one blob of bytes, with a table sorted by
// path and a lookup, written by `arraysrc-embed bundle`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "arraysrc/array_writer.h"
#include "embed/coff_object.h"
#include "embed/embed_text.h"
#include "files/file_system.h"

namespace arraysrc::embed {

/// One file of a bundle: its path in the bundle, and the file its bytes come from.
struct bundle_file {
  std::string path;    // '/'-separated, relative, with the prefix
  std::string source;  // as the file system takes it
  byte_count offset = 0;
  byte_count size = 0;
};

/// What a bundle is made of, as the command line gives it.
struct bundle_request {
  std::string name;
  std::string header;
  std::string data_source;
  std::string directory;  // walked when given
  std::vector<std::string> globs;
  std::vector<std::string> excludes;
  std::string base;                  // listed files are named relative to it
  std::vector<bundle_file> listed;   // files given one by one; an empty path is taken below `base`
  std::string prefix;
  std::string depfile;
  std::string depfile_target;        // the depfile's rule: the header unless given
  data_layout layout;                // an alignment given must hold on every compiler; 16 otherwise
  bool incbin_bytes = true;          // write the blob .incbin takes
  bool array_bytes = true;           // write the blob's array text
  bool coff = false;                 // write the blob as a COFF object, for MSVC-like toolchains
  coff_machine machine = coff_machine::x64;
};

/// Suffix of the COFF object that holds the blob, after the data source's name.
inline constexpr const char* object_suffix = ".arraysrc-bytes.obj";

/// `utf8_path` made absolute and normal, lexically, whether or not it exists:
/// for comparing paths and taking one relative to another.
std::filesystem::path normal_absolute(const std::string& utf8_path);

/// True when the '/'-separated `path` matches `pattern`: `*` and `?` match
/// within one name, `**/` zero or more folders, a trailing `**` everything.
bool glob_matches(std::string_view pattern, std::string_view path);

/// Walks `request.directory` at any depth into `files`, and every folder it
/// read into `folders`. Names beginning with `.` are left out, and so are the
/// files in `skip` (the bundle's own outputs) and links back into a folder
/// being walked. False, with `problem` naming it, for a folder that can't be read.
bool walk_directory(const bundle_request& request, const std::vector<files::file_status>& skip,
                    std::vector<bundle_file>& files, std::vector<std::string>& folders, std::string& problem);

/// Adds the listed files, named by the path given or else by their path
/// below `request.base`, with the prefix. False, with `problem` naming it,
/// for an unnamed file outside the base.
bool add_listed_files(const bundle_request& request, std::vector<bundle_file>& files, std::string& problem);

/// Sorts the files by path, bytewise. False, with `duplicate` set, when two share a path.
bool sort_files(std::vector<bundle_file>& files, std::string& duplicate);

/// Every file's alignment in the blob: the one asked for, else 16.
byte_count file_alignment(const bundle_request& request);

/// The header: the table's type, the count, the table and the lookup.
std::string bundle_header(const std::string& name, std::size_t count);

/// The data source: the blob (`.incbin` of `blob_path`, or the array text
/// `array_include` beside it), the table and the lookup.
std::string bundle_source(const bundle_request& request, const std::vector<bundle_file>& files,
                          byte_count blob_size, std::uint64_t hash, const std::string& blob_path,
                          const std::string& array_include);

/// The blob's assembler name.
std::string bundle_symbol(const std::string& name);

/// The blob's name in C, and in its array text.
std::string bundle_bytes_name(const std::string& name);

/// What the blob's array text opens with: its declaration, aligned and placed.
std::string bundle_array_opening(const bundle_request& request);

/// True for a path that depfiles carry as Ninja and CMake read them: letters,
/// digits, bytes beyond ASCII and `+,/_:.~(){}%=@[]!-`, blanks, `#` and `$`.
/// Ninja ends a path at any other character (`?`, `"`, `'`, `*`, `;`, ...)
/// and CMake turns a backslash into a slash.
bool fits_depfile(const std::string& path);

/// A Make-style depfile: `target` depends on every file and folder whose
/// path fits a depfile. A file that doesn't is seen only through its folder.
std::string depfile_text(const std::string& target, const std::vector<bundle_file>& files,
                         const std::vector<std::string>& folders);

}  // namespace arraysrc::embed
