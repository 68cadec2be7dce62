// The C that bundles carry beside their bytes (the header, the table's
// lookup, the live reader), kept as template files of their own in
// src/runtime/ and built into the tool as arrays by arraysrc itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace arraysrc::embed {

enum class runtime_file { bundle_header, lookup, live_reader, reader };

/// A hole of a template, written `@name@`, and what fills it.
struct hole {
  std::string_view name;
  std::string value;
};

/// The lines after the marker line `/*-- part: <part> --*/` up to the next
/// marker, or "" where `text` has no such part.
std::string_view template_part(std::string_view text, std::string_view part);

/// `text` with each hole named in `holes` filled; any other '@' is kept.
std::string fill_holes(std::string_view text, const std::vector<hole>& holes);

/// A part of one of the runtime's templates, as it is.
std::string_view runtime_template_part(runtime_file file, std::string_view part);

/// A part of one of the runtime's templates, filled.
std::string runtime_part(runtime_file file, std::string_view part, const std::vector<hole>& holes = {});

}  // namespace arraysrc::embed
