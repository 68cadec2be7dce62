#include "files/input_file.h"

#include "arraysrc/chunk_stream.h"

namespace arraysrc::files {
namespace {

// Copies everything `in` still delivers into a nameless temporary file through
// the same read buffer, so the size is true and memory stays fixed. Takes the
// copy's place in `input` on success.
input_result spool(input_file& input) {
  file_handle copy(create_unnamed_temporary(input.temporary_folder));
  if (!copy) return input_result::temporary_failed;
  std::int64_t size = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, buffer_size, input.stream.get());
    if (got > 0 && std::fwrite(buffer, 1, got, copy.get()) != got) {
      return input_result::temporary_failed;
    }
    size += static_cast<std::int64_t>(got);
    if (got < buffer_size) break;
  }
  if (std::ferror(input.stream.get())) return input_result::read_failed;
  // Measuring the copy also rewinds it, ready to be converted.
  if (std::fflush(copy.get()) != 0 || size_by_seeking(copy.get()) != size) {
    return input_result::temporary_failed;
  }
  input.stream = std::move(copy);
  input.size = size;
  return input_result::opened;
}

}  // namespace

input_result open_input(const std::string& path, input_file& input) {
  input.stream = file_handle(open_for_reading(path));
  if (!input.stream) return input_result::not_opened;
  input.identity = status_of(input.stream.get());
  // A directory opens, but every read fails and its size is nonsense.
  if (input.identity.kind == file_kind::missing || input.identity.kind == file_kind::directory) {
    return input_result::not_opened;
  }
  // A size of 0 is taken as unknown too: besides a truly empty file, that is
  // how pipes' devices and many pseudo-files look until they are read.
  if (!is_pseudo_file(input.stream.get())) {
    input.size = size_by_seeking(input.stream.get());
    if (input.size > 0) return input_result::opened;
  }
  return spool(input);
}

}  // namespace arraysrc::files
