// Paths compared and taken apart lexically, whether or not the files exist
// yet: for refusing an output that would overwrite another, and for naming
// listed files below a folder.
#pragma once

#include <string>

namespace arraysrc::files {

/// True when `a` and `b` name one file: the same existing file, or the same
/// path once both are made absolute and normal.
bool same_path(const std::string& a, const std::string& b);

/// Sets `relative` to `path` below `base`, '/'-separated; false when `path`
/// is not inside `base` (or is `base` itself).
bool relative_below(const std::string& base, const std::string& path, std::string& relative);

/// The folder `path` names a file in: what comes before its last '/' or
/// '\', "." where there is none.
std::string parent_folder(const std::string& path);

/// The last name of `path`, after its last '/' or '\'.
std::string base_name(const std::string& path);

}  // namespace arraysrc::files
