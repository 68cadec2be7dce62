// The few file-system calls the tool needs, behind plain functions with one
// implementation per platform (file_system-posix.cpp, file_system-win32.cpp).
// Paths are UTF-8 on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace arraysrc::files {

/// Owns a stream; closes it on every early return.
class file_handle {
 public:
  file_handle() = default;
  explicit file_handle(std::FILE* stream) : stream_(stream) {}
  file_handle(const file_handle&) = delete;
  file_handle& operator=(const file_handle&) = delete;
  file_handle(file_handle&& other) noexcept : stream_(std::exchange(other.stream_, nullptr)) {}
  file_handle& operator=(file_handle&& other) noexcept {
    std::swap(stream_, other.stream_);
    return *this;
  }
  ~file_handle() {
    if (stream_ != nullptr) std::fclose(stream_);
  }

  std::FILE* get() const { return stream_; }
  explicit operator bool() const { return stream_ != nullptr; }

  /// Closes the stream; false if data it still held could not be written.
  bool close() { return std::fclose(std::exchange(stream_, nullptr)) == 0; }

 private:
  std::FILE* stream_ = nullptr;
};

enum class file_kind { missing, regular, directory, other };

/// What a file is and which file it is: two names of one file have the same
/// `device` and `index`.
struct file_status {
  file_kind kind = file_kind::missing;
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;  // a regular file's
  std::uint64_t modified = 0;  // the time of its last change, in the platform's finest unit
  // The time its status last changed (POSIX ctime), which no one sets back
  // as `touch -r` does the other; 0 where the platform has none.
  std::uint64_t status_changed = 0;
  bool denied = false;     // missing to us: there, but not to be looked at (no search permission)
};

/// True when both describe one existing file. A file with no identity (a
/// pipe on some systems) is never the same as another.
inline bool same_file(const file_status& a, const file_status& b) {
  return a.kind != file_kind::missing && b.kind != file_kind::missing &&
         (a.device != 0 || a.index != 0) && a.device == b.device && a.index == b.index;
}

/// Prepares the process: descriptors 0 to 2 are open (on the null device if
/// they were closed, so no file the tool opens can take their place), and a
/// file-size limit makes writes fail rather than kill the process.
void prepare_process();

/// Points standard output at the null device, for a caller that doesn't
/// want the progress lines.
void discard_standard_output();

/// The arguments as UTF-8, whatever the platform handed over.
std::vector<std::string> utf8_arguments(int argc, char* argv[]);

/// Opens `path` for reading in binary mode; null if it can't be opened.
std::FILE* open_for_reading(const std::string& path);

/// Describes the file open on `stream`.
file_status status_of(std::FILE* stream);

/// Describes the file `path` names, following links; `missing` if none.
file_status status_of(const std::string& path);

/// Describes the file that standard output writes to.
file_status status_of_standard_output();

/// The size of the file open on `stream`, found by seeking to its end, with
/// the stream rewound to its start; -1 if it can't be positioned.
std::int64_t size_by_seeking(std::FILE* stream);

/// Moves `stream` to `offset` bytes from the file's start; false if it can't.
bool seek_to(std::FILE* stream, std::int64_t offset);

/// True for a file on a pseudo file system (proc, sysfs, ...) whose size is
/// only a placeholder, so it must be read to the end to be measured.
bool is_pseudo_file(std::FILE* stream);

/// Sets `final_path` to `path` with every symbolic link along the way to its
/// final file resolved, as far as they resolve; `path` itself when it is no
/// link. False for a loop, or a chain longer than the system follows.
bool follow_links(const std::string& path, std::string& final_path);

/// True when the last component of `path` is short enough for its folder's
/// file system (or the folder can't be asked).
bool name_fits(const std::string& path);

/// Opens `path` for writing without truncating it, creating it if missing.
/// Describes the opened file in `opened`. Null if it can't be opened.
std::FILE* open_in_place(const std::string& path, file_status& opened);

/// True when the process may write the existing file `path`, decided
/// without opening it (a running program may be replaced, not written).
bool writable(const std::string& path);

/// Empties the file open on `stream`, which is at its start.
bool truncate_to_empty(std::FILE* stream);

/// From now until `end_guard`, a terminating signal empties the file open on
/// `stream`, as a failure would: for a file written in place.
void guard_in_place(std::FILE* stream);

/// Ends the guard on the temporary or in-place file, before it is closed.
void end_guard();

enum class temporary_result {
  created,
  folder_refuses,  // the folder allows this process no new file
  failed,          // anything else: no descriptor, no space, a name too long, ...
};

/// Creates a new file in the folder of `final_path`, named after it (the part
/// taken from the name is shortened to fit), and opens it for writing into
/// `stream`; its path goes into `temp_path`, and it is guarded: a terminating
/// signal removes it. If `final_path` exists, the new file gets its permission
/// bits, owner, group and access-control list as far as the file system
/// allows; a new file gets what any new file in that folder gets. On failure
/// nothing is left behind. One such file exists at a time.
temporary_result create_temporary_beside(const std::string& final_path, std::string& temp_path,
                                         file_handle& stream);

/// Creates a nameless temporary file for reading and writing in the
/// temporary folder, which it names in `folder` whether or not it succeeded.
std::FILE* create_unnamed_temporary(std::string& folder);

/// Renames the temporary file over the `final_path` it was made for, in one
/// step. Its guard ends either way.
bool replace_with_temporary();

/// Removes the temporary file, and ends its guard.
void remove_temporary();

/// Sets `names` to the names in the folder `path` (not "." and ".."), in no
/// particular order; false if it can't be read.
bool list_folder(const std::string& path, std::vector<std::string>& names);

/// `path` made absolute against the current folder, with its links followed
/// where it exists (POSIX), as a program run elsewhere can open it.
std::string absolute_path(const std::string& path);

/// Removes the file `path` names, if there is one; false if one is left.
bool remove_if_present(const std::string& path);

/// Makes the folder `path` (its parent must exist); true when it is there.
bool make_folder(const std::string& path);

/// A stream that writes through standard output itself, at its position.
std::FILE* share_standard_output();

}  // namespace arraysrc::files
