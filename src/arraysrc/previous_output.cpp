/*
 * Reads an earlier output in step with the new text, 64 KiB at a time, so a writer can learn
 * whether it matches exactly and ends where the new text ends.
 */
#include "arraysrc/previous_output.h"

#include <cstring>

namespace arraysrc {

bool continues_with(std::FILE* previous, const char* text, std::size_t length) {
  static char earlier[64 * 1024];
  while (length > 0) {
    const std::size_t piece = length < sizeof earlier ? length : sizeof earlier;
    if (std::fread(earlier, 1, piece, previous) != piece || std::memcmp(earlier, text, piece) != 0) {
      return false;
    }
    text += piece;
    length -= piece;
  }
  return true;
}

// A read error counts as not at the end, so an unreadable previous output is never taken as
// unchanged.
bool at_end(std::FILE* previous) { return std::fgetc(previous) == EOF && !std::ferror(previous); }

}  // namespace arraysrc
