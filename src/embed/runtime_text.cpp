/*
 * Serves named parts of the runtime's C templates, which are built into the tool as byte arrays,
 * and fills their `@name@` holes. runtime_template picks the array, template_part cuts one part
 * out by its marker line, and fill_holes substitutes the values. runtime_part chains the three.
 */
#include "embed/runtime_text.h"

// Made at build time by arraysrc from src/runtime/.
#include "runtime/bundle_h.h"
#include "runtime/live_c.h"
#include "runtime/lookup_c.h"
#include "runtime/read_c.h"

namespace arraysrc::embed {
namespace {

std::string_view as_text(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

std::string_view runtime_template(runtime_file file) {
  switch (file) {
    case runtime_file::bundle_header:
      return as_text(arraysrc_runtime_bundle_h, arraysrc_runtime_bundle_h_SIZE);
    case runtime_file::lookup:
      return as_text(arraysrc_runtime_lookup_c, arraysrc_runtime_lookup_c_SIZE);
    case runtime_file::live_reader:
      return as_text(arraysrc_runtime_live_c, arraysrc_runtime_live_c_SIZE);
    case runtime_file::reader:
      return as_text(arraysrc_runtime_read_c, arraysrc_runtime_read_c_SIZE);
  }
  // Reached only for a value outside the enumeration; the empty view then yields an empty part.
  return {};
}

constexpr std::string_view marker_start = "/*-- part: ";
constexpr std::string_view marker_end = " --*/\n";

bool is_hole_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

}  // namespace

std::string_view template_part(std::string_view text, std::string_view part) {
  std::string marker(marker_start);
  marker += part;
  marker += marker_end;
  std::size_t at = 0;
  while ((at = text.find(marker, at)) != std::string_view::npos && at > 0 && text[at - 1] != '\n') ++at;
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + marker.size();
  std::size_t end = begin;
  while ((end = text.find(marker_start, end)) != std::string_view::npos && end > 0 && text[end - 1] != '\n') ++end;
  return text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

std::string fill_holes(std::string_view text, const std::vector<hole>& holes) {
  std::string filled;
  filled.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('@', at);
    if (open == std::string_view::npos) break;
    filled.append(text, at, open - at);
    const std::size_t close = text.find('@', open + 1);
    const std::string_view name = close == std::string_view::npos ? "" : text.substr(open + 1, close - open - 1);
    const hole* found = nullptr;
    for (std::size_t i = 0; i < holes.size() && found == nullptr && is_hole_name(name); ++i) {
      if (holes[i].name == name) found = &holes[i];
    }
    if (found == nullptr) {
      filled += '@';
      // An unfilled '@' is kept and the scan resumes just after it, so its closing '@' can open a
      // hole: `a@@x@` with hole x gives `a@` followed by x's value.
      at = open + 1;
    } else {
      filled += found->value;
      at = close + 1;
    }
  }
  if (at < text.size()) filled.append(text, at);
  return filled;
}

std::string_view runtime_template_part(runtime_file file, std::string_view part) {
  return template_part(runtime_template(file), part);
}

std::string runtime_part(runtime_file file, std::string_view part, const std::vector<hole>& holes) {
  return fill_holes(runtime_template_part(file, part), holes);
}

}  // namespace arraysrc::embed
