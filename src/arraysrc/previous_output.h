// An output compared, while it is written, with what the file held before:
// an output that would not change is left untouched, so builds see nothing new.
#pragma once

#include <cstddef>
#include <cstdio>

namespace arraysrc {

/// True when `previous` holds `text` from where it stands; reads as far as
/// the first difference.
bool continues_with(std::FILE* previous, const char* text, std::size_t length);

/// True when nothing is left to read in `previous`.
bool at_end(std::FILE* previous);

}  // namespace arraysrc
