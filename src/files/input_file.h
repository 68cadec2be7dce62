// The input side of a run: open, refuse what can't be converted, measure,
// and copy what can only be measured by reading it.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_system.h"

namespace arraysrc::files {

enum class input_result {
  opened,
  not_opened,        // missing, unreadable, or a directory
  read_failed,       // reading it for the copy failed
  temporary_failed,  // the copy could not be written
};

struct input_file {
  file_handle stream;            // the input, or the copy that stands in for it
  file_status identity;          // the file named, even when a copy is read
  std::int64_t size = 0;         // exactly the bytes `stream` holds from its position
  std::string temporary_folder;  // where a copy went, for the failure message
};

/// Opens `path` and measures it, with `input.stream` at the start of the
/// bytes to convert. An input that can't be positioned, or whose size is only
/// a placeholder, is first copied into unnamed temporary space.
input_result open_input(const std::string& path, input_file& input);

}  // namespace arraysrc::files
