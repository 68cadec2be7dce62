// A live bundle's data source: the same table and lookup as an embedded
// bundle's, over the files read from their folder when the program runs.
#pragma once

#include <string>
#include <vector>

#include "arraysrc/byte_count.h"
#include "embed/bundle_files.h"
#include "embed/mime_types.h"

namespace arraysrc::embed {

/// What a live bundle reads, and how it chooses, names and types its files.
struct live_bundle {
  std::string name;
  std::string folder;                // absolute; "" where only listed files are bundled
  bundle_selection selection;        // the walk's rules, as the build would apply them
  std::vector<bundle_file> listed;   // named, with absolute sources
  std::vector<mime_override> types;  // over the built-in table
  byte_count alignment = 16;
  bool reader = false;  // <name>_read too, as where the bundle is embedded (it copies)
};

/// The environment variable that points a live bundle at another folder.
std::string live_folder_variable(const std::string& name);

/// The data source: the bundle's rules and types as tables, and a reader of
/// the folder behind `<name>_find`, `<name>_files` and `<name>_count`.
std::string live_source(const live_bundle& bundle);

}  // namespace arraysrc::embed
