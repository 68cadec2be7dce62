#include "cli/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "arraysrc/array_writer.h"
#include "arraysrc/chunk_stream.h"

namespace arraysrc::cli {
namespace {

// Owns a stream; closes it on every early return.
class file_handle {
 public:
  file_handle() : stream_(nullptr) {}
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
  std::FILE* stream_;
};

// The size of an input that can be positioned, with the stream rewound to its
// start; -1 for one that can't (a pipe, a terminal, a character device) and
// for one that seeks to 0: besides a truly empty file that is how pseudo-files
// such as /proc/cpuinfo look, whose content has no size until it is read.
off_t measure(std::FILE* in, const struct stat& info) {
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) return -1;
  if (fseeko(in, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(in);
  if (size <= 0 || fseeko(in, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Copies an input that can't be positioned into an unnamed temporary file
// through the same read buffer, so it can be measured and then converted.
// Returns the copy, rewound, or an empty handle if the copy failed.
file_handle spool(std::FILE* in, off_t& size) {
  file_handle copy(std::tmpfile());
  if (!copy) return {};
  size = 0;
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, buffer_size, in);
    if (got > 0 && std::fwrite(buffer, 1, got, copy.get()) != got) return {};
    size += static_cast<off_t>(got);
    if (got < buffer_size) break;
  }
  if (std::ferror(in) || std::fflush(copy.get()) != 0 || fseeko(copy.get(), 0, SEEK_SET) != 0) {
    return {};
  }
  return copy;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens OutFile for writing, creating or truncating it, but refuses (and
// leaves it unchanged) when it is the input itself under whatever name:
// truncating it would destroy the input before a byte of it was read.
file_handle open_output(const char* path, const struct stat& input, struct stat& output) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return {};
  if (fstat(fd, &output) != 0 || same_file(input, output) ||
      (S_ISREG(output.st_mode) && ftruncate(fd, 0) != 0)) {
    close(fd);
    return {};
  }
  file_handle out(fdopen(fd, "wb"));
  if (!out) close(fd);
  return out;
}

int fail(const char* program, const char* message, const char* path, int status) {
  std::fprintf(stderr, "%s: %s: %s\n", program, message, path);
  return status;
}

// Reports a failure after the output was opened, naming `failed_path`. The
// partial output, if a regular file, is removed so that no build picks it up;
// a device or a pipe is left alone.
int fail_after_open(const char* program, const char* message, const char* failed_path,
                    const char* out_path, file_handle& out, const struct stat& output) {
  if (out) (void)out.close();
  if (S_ISREG(output.st_mode)) (void)unlink(out_path);
  return fail(program, message, failed_path, status_io_failed);
}

// Large enough for the output block; static so that it stays off the stack.
array_writer writer;

}  // namespace

int run(int argc, char* argv[]) {
  // The kernel may hand over an empty argv[0] when a caller passed none.
  const char* program =
      (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') ? argv[0] : "arraysrc";
  if (argc != 4) {
    std::fprintf(stderr, "Usage: %s [InFile] [OutFile] [Name]\n", program);
    return status_usage;
  }
  const char* in_path = argv[1];
  const char* out_path = argv[2];
  const char* name = argv[3];

  file_handle in(std::fopen(in_path, "rb"));
  struct stat input;
  // A directory opens, but every read fails and its size is nonsense.
  if (!in || fstat(fileno(in.get()), &input) != 0 || S_ISDIR(input.st_mode)) {
    return fail(program, "can't open source file", in_path, status_input_not_opened);
  }

  // From here on `in` may be the copy; `input` still identifies the original.
  off_t size = measure(in.get(), input);
  if (size < 0) {
    in = spool(in.get(), size);
    if (!in) return fail(program, "can't read source file", in_path, status_io_failed);
  }
  std::printf("input file: %s, %" PRIdMAX " bytes\n", in_path, static_cast<std::intmax_t>(size));

  struct stat output;
  file_handle out = open_output(out_path, input, output);
  if (!out) return fail(program, "can't open output file", out_path, status_output_not_opened);
  std::printf("output file: %s\n", out_path);
  // The writer hands over its own large blocks; a stream buffer would only
  // split them into more, smaller writes.
  (void)std::setvbuf(out.get(), nullptr, _IONBF, 0);

  start_writer(writer, out.get());
  stream_result result = write_header(writer, name, size) ? stream_bytes(in.get(), writer, size)
                                                          : stream_result::write_failed;
  if (result == stream_result::done && !finish_array(writer)) result = stream_result::write_failed;
  if (result == stream_result::read_failed) {
    return fail_after_open(program, "can't read source file", in_path, out_path, out, output);
  }
  // Everything needed has been read; a failed close of the input changes nothing.
  (void)in.close();
  // The close is the last chance for buffered data to fail to reach the file.
  if (result == stream_result::write_failed || !out.close()) {
    return fail_after_open(program, "can't write output file", out_path, out_path, out, output);
  }
  return status_success;
}

}  // namespace arraysrc::cli
