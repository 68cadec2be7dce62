// The files of a bundle: chosen from a folder walk and a list, named by
// path and sorted; and the depfile that tells the build what they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arraysrc/byte_count.h"
#include "files/file_system.h"

namespace arraysrc::embed {

/// One file of a bundle: its path in the bundle, and the file its bytes come from.
struct bundle_file {
  std::string path;    // '/'-separated, relative, with the prefix
  std::string source;  // as the file system takes it
  byte_count offset = 0;
  byte_count size = 0;
  std::uint64_t hash = 0;  // of its bytes, once read
  // Its compressed copies where stored ("" where not), and where they lie.
  std::string gzip_source = std::string();
  byte_count gzip_offset = 0;
  byte_count gzip_size = 0;
  std::string br_source = std::string();
  byte_count br_offset = 0;
  byte_count br_size = 0;
  files::file_status seen = files::file_status();  // as the walk found it; `missing` for a listed file
  bool raw_stored = true;  // false where only the gzip copy is (its size and hash are the raw bytes')
};

/// Which files a bundle holds, as the command line gives them.
struct bundle_selection {
  std::string directory;  // walked when given
  std::vector<std::string> globs;
  std::vector<std::string> excludes;
  std::string base;                 // listed files are named relative to it
  std::vector<bundle_file> listed;  // files given one by one; an empty path is taken below `base`
  std::string prefix;
  bool hidden = false;  // walk names that begin with '.' too
};

/// True when the '/'-separated `path` matches `pattern`: `*` and `?` match
/// within one name, `**/` zero or more folders, a trailing `**` everything.
bool glob_matches(std::string_view pattern, std::string_view path);

/// Walks `selection.directory` at any depth into `files`, and every folder it
/// read into `folders`. Names beginning with `.` are left out unless
/// `selection.hidden`, or a glob that matches the path names each of them
/// (`.well-known/**`); so are the files in `skip` (the bundle's own outputs)
/// and links back into a folder being walked. `unmatched` gets the globs that
/// matched no file. False, with `problem` naming it, for a folder that can't
/// be read or whose names can't be looked at.
bool walk_directory(const bundle_selection& selection, const std::vector<files::file_status>& skip,
                    std::vector<bundle_file>& files, std::vector<std::string>& folders,
                    std::vector<std::string>& unmatched, std::string& problem);

/// Adds the listed files, named by the path given or else by their path
/// below `selection.base`, with the prefix. False, with `problem` naming it,
/// for an unnamed file outside the base.
bool add_listed_files(const bundle_selection& selection, std::vector<bundle_file>& files, std::string& problem);

/// Sorts the files by path, bytewise. False, with `duplicate` set, when two share a path.
bool sort_files(std::vector<bundle_file>& files, std::string& duplicate);

/// Reads one file per line, "<File>" or "<Path>\t<File>" to name it in the
/// bundle, into `listed`; empty lines are skipped, and a line may end in
/// "\r\n" as a Windows editor writes it. False if the list can't be read.
bool read_list(const std::string& path, std::vector<bundle_file>& listed);

/// True for a path that depfiles carry as Ninja and CMake read them: letters,
/// digits, bytes beyond ASCII and `+,/_:.~(){}%=@[]!-`, blanks, `#` and `$`.
/// Ninja ends a path at any other character (`?`, `"`, `'`, `*`, `;`, ...)
/// and CMake turns a backslash into a slash.
bool fits_depfile(const std::string& path);

/// A Make-style depfile: `target` depends on every file and folder whose
/// path fits a depfile, and each of them has an empty rule, as GCC's -MP
/// writes, so that Make takes a deleted one as changed. A file whose path
/// doesn't fit is seen only through its folder.
std::string depfile_text(const std::string& target, const std::vector<bundle_file>& files,
                         const std::vector<std::string>& folders);

}  // namespace arraysrc::embed
