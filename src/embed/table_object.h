// A bundle's table, count and lookup index as sections of its ELF object,
// beside the bytes: no compiler reads them, however many files there are.
#pragma once

#include <string>
#include <vector>

#include "embed/bundle_files.h"
#include "embed/elf_object.h"
#include "embed/mime_types.h"
#include "embed/object_template.h"

namespace arraysrc::embed {

/// Whether the bundle's object holds its table: an ELF template that says
/// where a table of addresses goes, for a target whose relocations this
/// tool writes.
bool table_in_object(const object_target& target);

/// `<name>_files` (in the template's table section), `<name>_count` and the
/// index that `<name>_find` probes, over the `files` placed in the data.
elf_additions table_sections(const std::string& name, const elf_target& target, const std::vector<bundle_file>& files,
                             const std::vector<mime_override>& types);

}  // namespace arraysrc::embed
