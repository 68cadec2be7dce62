/*
 * Builds the C text of a live bundle's data source by filling named holes in parts of the live
 * reader's runtime text. The parts go in a fixed order: banner, the bundle's declarations,
 * settings, the reader, exports, and the read function only when asked. The selection rules, the
 * listed files and the media types become NULL-terminated string tables that the settings part
 * receives.
 */
#include "embed/live_source.h"

#include "embed/bundle_text.h"
#include "embed/c_names.h"
#include "embed/embed_text.h"
#include "embed/runtime_text.h"

namespace arraysrc::embed {
namespace {

// A table of strings for the reader, ending with NULL.
std::string string_table(const std::string& name, const std::vector<std::string>& strings) {
  std::string text = "static const char *const " + name + "[] = {";
  // Each string is escaped by c_string_contents, so a quote or backslash in a glob or path stays
  // inside its literal; an empty vector gives a table holding only NULL.
  for (const std::string& s : strings) text += "\n  \"" + c_string_contents(s) + "\",";
  return text + "\n  NULL};";
}

}  // namespace

std::string live_folder_variable(const std::string& name) {
  std::string variable = "ARRAYSRC_LIVE_";
  // Only ASCII a to z are raised, so a bundle named web_ui gives ARRAYSRC_LIVE_WEB_UI, and other
  // bytes pass unchanged.
  for (const char c : name) variable += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return variable;
}

std::string live_source(const live_bundle& bundle) {
  const std::string& n = bundle.name;
  std::vector<std::string> listed;
  // Flattened in pairs, path then source, so even entries of the table are paths and odd ones
  // their sources.
  for (const bundle_file& file : bundle.listed) {
    listed.push_back(file.path);
    listed.push_back(file.source);
  }
  std::vector<std::string> types;
  // Also pairs, extension then type, in mime_type's lookup order, so a first match in the table
  // gives the type the build would give.
  for (const mime_override& entry : mime_lookup_order(bundle.types)) {
    types.push_back(entry.extension);
    types.push_back(entry.type);
  }
  const std::vector<hole> holes{
      {"name", n},
      {"name_text", c_string_contents(n)},
      {"folder_variable", live_folder_variable(n)},
      {"built_folder", c_string_contents(bundle.folder)},
      {"prefix", c_string_contents(bundle.selection.prefix)},
      {"hidden", bundle.selection.hidden ? "1" : "0"},
      {"alignment", decimal(bundle.alignment)},
      {"globs", string_table("arraysrc_live_globs", bundle.selection.globs)},
      {"excludes", string_table("arraysrc_live_excludes", bundle.selection.excludes)},
      {"listed", string_table("arraysrc_live_listed", listed)},
      {"types", string_table("arraysrc_live_types", types)}};
  // The read part is appended only for a bundle that asks for its read function, matching the true
  // passed to bundle_declarations alongside bundle.reader.
  return runtime_part(runtime_file::live_reader, "banner") + bundle_declarations(n, true, bundle.reader) +
         runtime_part(runtime_file::live_reader, "settings", holes) +
         runtime_part(runtime_file::live_reader, "reader") + runtime_part(runtime_file::live_reader, "exports", holes) +
         (bundle.reader ? runtime_part(runtime_file::live_reader, "read", holes) : "");
}

}  // namespace arraysrc::embed
