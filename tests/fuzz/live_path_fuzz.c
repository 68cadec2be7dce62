/* The live reader's check of a path asked for, against the rule it keeps:
   a path it takes has names, none of them empty, "." or "..", so that it
   never leaves the bundle's folder; and it never reads or writes out of
   bounds (the sanitizers). The sample bundle walks names beginning with
   '.', so that only the rule itself refuses "..". */
#if !defined(_WIN32) && !defined(__APPLE__)
#define _POSIX_C_SOURCE 200809L
#endif
#include <stdint.h>

#include "sample_live.h"

#define SAMPLE_HIDDEN 1
#define SAMPLE_GLOBS static const char *const arraysrc_live_globs[] = {NULL};
#define SAMPLE_EXCLUDES static const char *const arraysrc_live_excludes[] = {"**/*.tmp", NULL};
#define SAMPLE_LISTED static const char *const arraysrc_live_listed[] = {NULL};
#define SAMPLE_TYPES static const char *const arraysrc_live_types[] = {NULL};

#include "sample_live.c"

/* True where every name between the slashes of `path` is a real one. */
static int names_only(const char *path) {
  const char *name = path;
  for (;;) {
    const char *end = strchr(name, '/');
    const size_t length = end != NULL ? (size_t)(end - name) : strlen(name);
    if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return 0;
    if (end == NULL) return 1;
    name = end + 1;
  }
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  char *path = (char *)malloc(size + 1);
  if (path == NULL) return 0;
  memcpy(path, data, size);
  path[size] = '\0';
  if (strlen(path) == size && arraysrc_live_walkable(path) && !names_only(path)) {
    fprintf(stderr, "taken: '%s'\n", path);
    abort();
  }
  free(path);
  return 0;
}
