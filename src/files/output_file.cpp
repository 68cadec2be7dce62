#include "files/output_file.h"

namespace arraysrc::files {

output_file plan_output(const std::string& path) {
  output_file output;
  output.path = path;
  // A loop of links leaves no final file to write: an empty `final_path`.
  if (!follow_links(path, output.final_path)) output.final_path.clear();
  output.existing = status_of(path);
  const file_kind kind = output.existing.kind;
  if (same_file(output.existing, status_of_standard_output())) {
    output.mode = output_mode::standard_output;
  } else if (kind == file_kind::regular || kind == file_kind::missing) {
    output.mode = output_mode::replace;
  } else {
    output.mode = output_mode::in_place;
  }
  return output;
}

namespace {

bool open_in_place(output_file& output, const file_status& input) {
  file_status opened;
  output.previous = file_handle();
  output.stream = file_handle(open_in_place(output.path, opened));
  if (!output.stream) return false;
  // Named the input after all (it was swapped in since it was examined):
  // truncating it would destroy the input before a byte of it was read.
  if (same_file(opened, input)) {
    output.stream = file_handle();
    return false;
  }
  if (opened.kind == file_kind::regular) {
    if (!truncate_to_empty(output.stream.get())) return false;
    output.emptied_regular = true;
    // Killed part-way, it is left empty as after any failure, not half written.
    guard_in_place(output.stream.get());
  }
  return true;
}

}  // namespace

bool open_output(output_file& output, const file_status& input) {
  // Checked before anything is opened, so a FIFO named twice doesn't block.
  if (same_file(output.existing, input)) return false;
  switch (output.mode) {
    case output_mode::standard_output:
      output.stream = file_handle(share_standard_output());
      return static_cast<bool>(output.stream);
    case output_mode::in_place:
      return open_in_place(output, input);
    case output_mode::replace:
      break;
  }
  // No file name to give the new file: an empty path, a folder's, or links
  // that go round in a loop.
  if (output.final_path.empty() || output.final_path.back() == '/') return false;
  // A name the file system can't hold would only fail at the very end.
  if (!name_fits(output.final_path)) return false;
  // `existing` is what the links lead to, the file that will be replaced.
  // Replacing a file one may not write would be a surprise, whatever the folder allows.
  if (output.existing.kind != file_kind::missing && !writable(output.final_path)) return false;
  // What it holds now, so a run that would write the same text can leave it be.
  if (output.existing.kind == file_kind::regular) {
    output.previous = file_handle(open_for_reading(output.final_path));
  }
  switch (create_temporary_beside(output.final_path, output.temp_path, output.stream)) {
    case temporary_result::created:
      return true;
    case temporary_result::failed:
      output.previous = file_handle();
      return false;
    case temporary_result::folder_refuses:
      break;
  }
  // A folder that allows no new file, holding a file that may be written:
  // the one case where writing in place is better than no output at all.
  output.mode = output_mode::in_place;
  return open_in_place(output, input);
}

bool commit_output(output_file& output, bool unchanged) {
  // Complete now: a signal from here on must not empty a file written in place.
  if (output.mode == output_mode::in_place) end_guard();
  const bool closed = output.stream.close();
  // Closed before the rename, which some systems refuse over an open file.
  if (output.previous) (void)output.previous.close();
  if (closed && output.mode != output_mode::replace) return true;
  if (closed && unchanged) {
    discard_output(output);
    return true;
  }
  if (closed && replace_with_temporary()) {
    output.temp_path.clear();
    return true;
  }
  discard_output(output);
  return false;
}

void discard_output(output_file& output) {
  if (output.emptied_regular && output.stream) {
    // Its folder allows no removal; an empty file at least fails loudly.
    (void)truncate_to_empty(output.stream.get());
  }
  if (output.mode == output_mode::in_place) end_guard();
  if (output.stream) (void)output.stream.close();
  if (output.mode == output_mode::replace && !output.temp_path.empty()) {
    remove_temporary();
    output.temp_path.clear();
  }
}

}  // namespace arraysrc::files
