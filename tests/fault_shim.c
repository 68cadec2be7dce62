/* Preloaded into the tool by the end-to-end tests to make its input fail
 * part-way through a conversion, through the real stdio read path:
 *   ARRAYSRC_FAULT=shrink  truncates the input file where reading has got to;
 *   ARRAYSRC_FAULT=eio     puts a directory under the input's descriptor, so
 *                          the following reads fail with an error;
 * once ARRAYSRC_FAULT_AFTER bytes of the file ARRAYSRC_FAULT_FILE were read.
 * With ARRAYSRC_FAULT_RENAME_FROM and _TO set, it first renames one file over
 * the other, as someone else might while the tool runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static size_t delivered;
static int struck;

static int is_target(FILE* stream, const char* path) {
  struct stat open_file, named;
  return fstat(fileno(stream), &open_file) == 0 && stat(path, &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

size_t fread(void* ptr, size_t size, size_t count, FILE* stream) {
  static size_t (*real_fread)(void*, size_t, size_t, FILE*);
  if (real_fread == NULL) real_fread = (size_t (*)(void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fread");
  const char* mode = getenv("ARRAYSRC_FAULT");
  const char* path = getenv("ARRAYSRC_FAULT_FILE");
  const char* after = getenv("ARRAYSRC_FAULT_AFTER");
  const int target = !struck && mode != NULL && path != NULL && after != NULL && is_target(stream, path);
  if (target && delivered >= strtoull(after, NULL, 10)) {
    struck = 1;
    const char* from = getenv("ARRAYSRC_FAULT_RENAME_FROM");
    const char* to = getenv("ARRAYSRC_FAULT_RENAME_TO");
    if (from != NULL && to != NULL && rename(from, to) != 0) abort();
    if (strcmp(mode, "shrink") == 0) {
      if (truncate(path, (off_t)delivered) != 0) abort();
    } else {
      const int directory = open("/", O_RDONLY | O_DIRECTORY);
      if (directory < 0 || dup2(directory, fileno(stream)) < 0) abort();
      close(directory);
    }
  }
  const size_t got = real_fread(ptr, size, count, stream);
  if (target) delivered += got * size;
  return got;
}
