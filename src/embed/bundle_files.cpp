#include "embed/bundle_files.h"

#include <algorithm>
#include <cstdio>

#include "files/paths.h"

namespace arraysrc::embed {
namespace {

using files::file_kind;
using files::file_status;

bool contains(const std::vector<file_status>& statuses, const file_status& status) {
  for (const file_status& other : statuses) {
    if (files::same_file(other, status)) return true;
  }
  return false;
}

// How many of the '/'-separated names begin with '.'.
std::size_t dot_names(std::string_view path) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '.' && (i == 0 || path[i - 1] == '/')) ++count;
  }
  return count;
}

// What the walk takes, and which globs matched anything. A path with names
// that begin with '.' is taken only when hidden ones are asked for, or when
// a glob that matches it spells out as many such names.
struct walk_state {
  const bundle_selection& selection;
  std::vector<bool> glob_used;
};

// True when a glob spells out a name beginning with '.' that `name` matches:
// the walk goes into `.well-known` for ".well-known/**", and not into `.git`.
bool spelt_out(const bundle_selection& selection, const std::string& name) {
  for (const std::string& glob : selection.globs) {
    std::size_t start = 0;
    while (start <= glob.size()) {
      const std::size_t end = std::min(glob.find('/', start), glob.size());
      const std::string_view segment = std::string_view(glob).substr(start, end - start);
      if (!segment.empty() && segment[0] == '.' && glob_matches(segment, name)) return true;
      start = end + 1;
    }
  }
  return false;
}

bool selected(walk_state& state, const std::string& relative) {
  const bundle_selection& selection = state.selection;
  for (const std::string& exclude : selection.excludes) {
    if (glob_matches(exclude, relative)) return false;
  }
  const std::size_t dots = selection.hidden ? 0 : dot_names(relative);
  if (selection.globs.empty()) return dots == 0;
  bool matched = false;
  for (std::size_t i = 0; i < selection.globs.size(); ++i) {
    if (dot_names(selection.globs[i]) >= dots && glob_matches(selection.globs[i], relative)) {
      state.glob_used[i] = true;
      matched = true;
    }
  }
  return matched;
}

bool walk(walk_state& state, const std::vector<file_status>& skip, const std::string& folder,
          const std::string& relative, std::vector<file_status>& ancestors, std::vector<bundle_file>& files,
          std::vector<std::string>& folders, std::string& problem) {
  const bundle_selection& selection = state.selection;
  std::vector<std::string> names;
  if (!files::list_folder(folder, names)) {
    problem = folder;
    return false;
  }
  folders.push_back(folder);
  // Sorted, so the walk and the depfile are the same on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Version control's and editors' files, and hidden folders, unless asked for.
    if (name[0] == '.' && !selection.hidden && !spelt_out(selection, name)) continue;
    const std::string path = folder + "/" + name;
    const file_status status = files::status_of(path);
    // A folder that lists its names but can't be entered would leave them
    // all out without a word.
    if (status.denied) {
      problem = folder;
      return false;
    }
    if (status.kind == file_kind::directory) {
      // A link back into a folder being walked would never end.
      if (contains(ancestors, status)) continue;
      ancestors.push_back(status);
      const bool walked = walk(state, skip, path, relative + name + "/", ancestors, files, folders, problem);
      ancestors.pop_back();
      if (!walked) return false;
    } else if (status.kind == file_kind::regular && !contains(skip, status) && selected(state, relative + name)) {
      bundle_file file{selection.prefix + relative + name, path};
      file.seen = status;
      files.push_back(std::move(file));
    }
  }
  return true;
}

// As GCC writes depfiles, and Make and Ninja read them: a blank or `#` is
// escaped with a backslash, and so is every backslash right before one;
// other backslashes stand for themselves.
void escape_for_make(const std::string& path, std::string& text) {
  std::size_t backslashes = 0;
  for (const char c : path) {
    if (c == ' ' || c == '#') text.append(backslashes + 1, '\\');
    if (c == '$') text += '$';
    text += c;
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
}

void add_listed(const std::string& line, std::vector<bundle_file>& listed) {
  if (line.empty()) return;
  const std::size_t tab = line.find('\t');
  if (tab == std::string::npos) {
    listed.push_back(bundle_file{"", line});
  } else {
    listed.push_back(bundle_file{line.substr(0, tab), line.substr(tab + 1)});
  }
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  if (pattern == "**") return true;
  if (pattern.substr(0, 3) == "**/") {
    const std::string_view rest = pattern.substr(3);
    if (glob_matches(rest, path)) return true;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i] == '/' && glob_matches(rest, path.substr(i + 1))) return true;
    }
    return false;
  }
  if (pattern[0] == '*') {
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (glob_matches(pattern.substr(1), path.substr(i))) return true;
      if (i < path.size() && path[i] == '/') break;
    }
    return false;
  }
  if (path.empty()) return false;
  if (pattern[0] == '?' ? path[0] == '/' : pattern[0] != path[0]) return false;
  return glob_matches(pattern.substr(1), path.substr(1));
}

bool walk_directory(const bundle_selection& selection, const std::vector<file_status>& skip,
                    std::vector<bundle_file>& files, std::vector<std::string>& folders,
                    std::vector<std::string>& unmatched, std::string& problem) {
  walk_state state{selection, std::vector<bool>(selection.globs.size())};
  std::string folder = selection.directory;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  std::vector<file_status> ancestors{files::status_of(folder)};
  if (!walk(state, skip, folder, "", ancestors, files, folders, problem)) return false;
  for (std::size_t i = 0; i < selection.globs.size(); ++i) {
    if (!state.glob_used[i]) unmatched.push_back(selection.globs[i]);
  }
  return true;
}

bool add_listed_files(const bundle_selection& selection, std::vector<bundle_file>& files, std::string& problem) {
  const std::string base = selection.base.empty() ? "." : selection.base;
  for (const bundle_file& listed : selection.listed) {
    std::string path = listed.path;
    if (path.empty() && !files::relative_below(base, listed.source, path)) {
      problem = listed.source;
      return false;
    }
    files.push_back(bundle_file{selection.prefix + path, listed.source});
  }
  return true;
}

bool sort_files(std::vector<bundle_file>& files, std::string& duplicate) {
  // std::string compares its bytes as unsigned char, as strcmp does.
  std::sort(files.begin(), files.end(),
            [](const bundle_file& a, const bundle_file& b) { return a.path < b.path; });
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].path == files[i - 1].path) {
      duplicate = files[i].path;
      return false;
    }
  }
  return true;
}

bool read_list(const std::string& path, std::vector<bundle_file>& listed) {
  files::file_handle list(files::open_for_reading(path));
  if (!list) return false;
  std::string line;
  for (int c; (c = std::fgetc(list.get())) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    add_listed(line, listed);
    line.clear();
  }
  add_listed(line, listed);
  return !std::ferror(list.get());
}

bool fits_depfile(const std::string& path) {
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || byte >= 0x80;
    if (!plain && std::string_view("+,/_:.~(){}%=@[]!- #$").find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::string depfile_text(const std::string& target, const std::vector<bundle_file>& files,
                         const std::vector<std::string>& folders) {
  std::vector<std::string> prerequisites;
  for (const bundle_file& file : files) prerequisites.push_back(file.source);
  // A walked folder changes when a file is added to it or removed from it.
  prerequisites.insert(prerequisites.end(), folders.begin(), folders.end());
  std::string text;
  std::string empty_rules;
  escape_for_make(target, text);
  text += ":";
  for (const std::string& prerequisite : prerequisites) {
    if (!fits_depfile(prerequisite)) continue;
    text += " \\\n  ";
    escape_for_make(prerequisite, text);
    // As GCC's -MP writes them: a file deleted or renamed is no rule missing
    // for Make, which reruns the rule instead.
    escape_for_make(prerequisite, empty_rules);
    empty_rules += ":\n";
  }
  return text + "\n" + empty_rules;
}

}  // namespace arraysrc::embed
