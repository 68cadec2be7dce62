#include "embed/bundle.h"

#include <algorithm>
#include <filesystem>

#include "embed/c_names.h"
#include "embed/embed_text.h"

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

bool selected(const bundle_request& request, const std::string& relative) {
  bool matched = request.globs.empty();
  for (const std::string& glob : request.globs) matched = matched || glob_matches(glob, relative);
  for (const std::string& exclude : request.excludes) matched = matched && !glob_matches(exclude, relative);
  return matched;
}

bool walk(const bundle_request& request, const std::vector<file_status>& skip, const std::string& folder,
          const std::string& relative, std::vector<file_status>& ancestors, std::vector<bundle_file>& files,
          std::vector<std::string>& folders, std::string& problem) {
  std::vector<std::string> names;
  if (!files::list_folder(folder, names)) {
    problem = folder;
    return false;
  }
  folders.push_back(folder);
  // Sorted, so the walk and the depfile are the same on every run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Version control's and editors' files, and hidden folders.
    if (name[0] == '.') continue;
    const std::string path = folder + "/" + name;
    const file_status status = files::status_of(path);
    if (status.kind == file_kind::directory) {
      // A link back into a folder being walked would never end.
      if (contains(ancestors, status)) continue;
      ancestors.push_back(status);
      const bool walked = walk(request, skip, path, relative + name + "/", ancestors, files, folders, problem);
      ancestors.pop_back();
      if (!walked) return false;
    } else if (status.kind == file_kind::regular && !contains(skip, status) && selected(request, relative + name)) {
      files.push_back(bundle_file{request.prefix + relative + name, path});
    }
  }
  return true;
}

std::filesystem::path as_path(const std::string& utf8_path) {
  return std::filesystem::path(std::u8string(utf8_path.begin(), utf8_path.end()));
}

std::string as_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// C89 compilers need take no string longer than 509 bytes; a longer path is
// spelt as an array of its bytes instead.
constexpr std::size_t longest_literal = 509;

std::string path_array(const std::string& name, std::size_t index, const std::string& path) {
  std::string text = "static const char " + name + "_arraysrc_path_" + decimal(static_cast<byte_count>(index)) +
                     "[] = {";
  for (const char c : path) text += decimal(static_cast<unsigned char>(c)) + ",";
  return text + "0};\n";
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

}  // namespace

std::filesystem::path normal_absolute(const std::string& utf8_path) {
  std::error_code ignored;
  return std::filesystem::absolute(as_path(utf8_path), ignored).lexically_normal();
}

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

bool walk_directory(const bundle_request& request, const std::vector<file_status>& skip,
                    std::vector<bundle_file>& files, std::vector<std::string>& folders, std::string& problem) {
  std::string folder = request.directory;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  std::vector<file_status> ancestors{files::status_of(folder)};
  return walk(request, skip, folder, "", ancestors, files, folders, problem);
}

bool add_listed_files(const bundle_request& request, std::vector<bundle_file>& files, std::string& problem) {
  const std::filesystem::path base = normal_absolute(request.base.empty() ? "." : request.base);
  for (const bundle_file& listed : request.listed) {
    if (!listed.path.empty()) {
      files.push_back(bundle_file{request.prefix + listed.path, listed.source});
      continue;
    }
    const std::filesystem::path relative = normal_absolute(listed.source).lexically_relative(base);
    const std::string path = as_utf8(relative);
    if (relative.empty() || path == "." || path == ".." || path.rfind("../", 0) == 0) {
      problem = listed.source;
      return false;
    }
    files.push_back(bundle_file{request.prefix + path, listed.source});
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

byte_count file_alignment(const bundle_request& request) {
  return request.layout.alignment > 0 ? request.layout.alignment : 16;
}

std::string bundle_symbol(const std::string& name) { return "arraysrc_bundle_" + name + "_bytes"; }

std::string bundle_bytes_name(const std::string& name) { return name + "_arraysrc_bytes"; }

std::string bundle_array_opening(const bundle_request& request) {
  return request.name + "_ARRAYSRC_LAYOUT static const unsigned char " + bundle_bytes_name(request.name) +
         "[] = {\n    ";
}

std::string bundle_header(const std::string& name, std::size_t count) {
  const std::string& n = name;
  return "/* Generated by arraysrc-embed; do not edit. */\n"
         "#ifndef " + n + "_ARRAYSRC_BUNDLE_H\n"
         "#define " + n + "_ARRAYSRC_BUNDLE_H\n"
         "#include <stddef.h>\n"
         "#ifdef __cplusplus\n"
         "extern \"C\" {\n"
         "#endif\n"
         "#ifndef ARRAYSRC_FILE_DEFINED\n"
         "#define ARRAYSRC_FILE_DEFINED\n"
         "struct arraysrc_file {\n"
         "  const char *path;           /* \"img/logo.png\": '/'-separated, zero-terminated */\n"
         "  const unsigned char *data;  /* the file's bytes, then one zero byte not counted in size */\n"
         "  size_t size;\n"
         "};\n"
         "#endif\n"
         "#define " + n + "_COUNT " + decimal(static_cast<byte_count>(count)) + "\n"
         "extern const struct arraysrc_file " + n + "_files[" + n + "_COUNT + 1]; /* sorted by path; the last entry's path is NULL */\n"
         "const struct arraysrc_file *" + n + "_find(const char *path);         /* NULL when no file has that path */\n"
         "#ifdef __cplusplus\n"
         "}\n"
         "#endif\n"
         "#endif\n";
}

std::string bundle_source(const bundle_request& request, const std::vector<bundle_file>& files,
                          byte_count blob_size, std::uint64_t hash, const std::string& blob_path,
                          const std::string& array_include) {
  const std::string& n = request.name;
  const std::string bytes = bundle_bytes_name(n);
  std::string text = generated_banner(blob_size, hash);
  // The declarations again, so that the data source needs no include path.
  const std::string header = bundle_header(n, files.size());
  text += header.substr(header.find('\n') + 1);
  text += "#ifdef __cplusplus\n"
          "extern \"C\" {\n"
          "#endif\n";
  text += gnu_assembler_condition;
  text += "extern const unsigned char " + bytes + "[] __asm__(\"" + bundle_symbol(n) + "\");\n";
  text += incbin_definition(bundle_symbol(n), blob_path, blob_size > 0, file_alignment(request), request.layout.section);
  // Elsewhere the blob is an object file linked in beside this one, or else
  // its array text, aligned as the assembler would align it.
  if (request.coff) {
    text += "#else\n"
            "extern const unsigned char " + bytes + "[];\n"
            "#endif\n";
  } else {
    text += "#else\n" +
          layout_macro(n + "_ARRAYSRC_LAYOUT", file_alignment(request), request.layout.section,
                       request.layout.alignment > 0 || !request.layout.section.empty()) +
          "#include \"" + array_include + "\"\n"
          "#endif\n";
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].path.size() > longest_literal) text += path_array(n, i, files[i].path);
  }
  text += "const struct arraysrc_file " + n + "_files[" + n + "_COUNT + 1] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bundle_file& file = files[i];
    // Appended piece by piece: GCC 12 warns wrongly of overlapping copies
    // in one long chain of concatenations here.
    text += "  {";
    if (file.path.size() > longest_literal) {
      text += n + "_arraysrc_path_" + decimal(static_cast<byte_count>(i));
    } else {
      text += '"';
      text += c_string_contents(file.path);
      text += '"';
    }
    text += ", " + bytes + " + " + decimal(file.offset) + ", " + decimal(file.size) + "},\n";
  }
  text += "  {0, 0, 0}\n"
          "};\n"
          // No library function: this runs in freestanding and firmware builds.
          "static int " + n + "_arraysrc_compare(const char *a, const char *b) {\n"
          "  while (*a != '\\0' && *a == *b) {\n"
          "    ++a;\n"
          "    ++b;\n"
          "  }\n"
          "  return (int)(unsigned char)*a - (int)(unsigned char)*b;\n"
          "}\n"
          "const struct arraysrc_file *" + n + "_find(const char *path) {\n"
          "  size_t low = 0;\n"
          "  size_t high = " + n + "_COUNT;\n"
          "  if (path == NULL) return NULL;\n"
          "  while (low < high) {\n"
          "    const size_t middle = low + (high - low) / 2;\n"
          "    const int order = " + n + "_arraysrc_compare(path, " + n + "_files[middle].path);\n"
          "    if (order == 0) return &" + n + "_files[middle];\n"
          "    if (order < 0) {\n"
          "      high = middle;\n"
          "    } else {\n"
          "      low = middle + 1;\n"
          "    }\n"
          "  }\n"
          "  return NULL;\n"
          "}\n"
          "#ifdef __cplusplus\n"
          "}\n"
          "#endif\n";
  return text;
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
  std::string text;
  escape_for_make(target, text);
  text += ":";
  for (const bundle_file& file : files) {
    if (!fits_depfile(file.source)) continue;
    text += " \\\n  ";
    escape_for_make(file.source, text);
  }
  // A walked folder changes when a file is added to it or removed from it.
  for (const std::string& folder : folders) {
    if (!fits_depfile(folder)) continue;
    text += " \\\n  ";
    escape_for_make(folder, text);
  }
  return text + "\n";
}

}  // namespace arraysrc::embed
