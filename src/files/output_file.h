// The output side of a run: where the array goes and how it gets there
// without ever leaving a partial file behind.
//
// A regular OutFile (or one that doesn't exist yet) is written as a new
// temporary file beside it and renamed over it once complete, so a failed or
// killed run leaves OutFile as it was. An OutFile that already holds the
// same text is not touched at all, so build tools see nothing change.
// Devices, FIFOs and sockets are written in place; so is standard output,
// through its own descriptor.
#pragma once

#include <string>

#include "files/file_system.h"
#include "files/input_file.h"

namespace arraysrc::files {

enum class output_mode {
  replace,          // a temporary file renamed over `final_path` at the end
  in_place,         // written through OutFile itself
  standard_output,  // OutFile is where standard output already writes
};

struct output_file {
  std::string path;        // as given
  std::string final_path;  // the file that symbolic links at `path` lead to
  std::string temp_path;   // replace: the new content until it is renamed
  file_status existing;    // what `path` names before the run
  output_mode mode = output_mode::replace;
  bool emptied_regular = false;  // in place over a regular file, already truncated
  file_handle stream;
  file_handle previous;  // replace: the existing OutFile, to compare with
};

/// Decides how `path` will be written, creating and opening nothing.
output_file plan_output(const std::string& path);

/// Opens the output for writing. False, with nothing changed, if it can't be
/// opened or turns out to be the input.
bool open_output(output_file& output, const file_status& input);

/// Closes the output and puts it in place, or, when `unchanged` says OutFile
/// already holds exactly this text, leaves OutFile untouched (content and
/// time). False if the close or the rename failed; the output has then been
/// discarded.
bool commit_output(output_file& output, bool unchanged);

/// Removes the temporary file and leaves OutFile as it was: after a failure,
/// or when OutFile already held the text. Only a regular file that had to be
/// written in place is left emptied.
void discard_output(output_file& output);

}  // namespace arraysrc::files
