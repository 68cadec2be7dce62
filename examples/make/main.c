#include <stdio.h>

#include "www.h"

/* Lists the bundle: each file's path, type and size. */
int main(void) {
  const struct arraysrc_file *file;
  for (file = www_files; file->path != NULL; ++file) {
    printf("%s %s %lu\n", file->path, file->mime, (unsigned long)file->size);
  }
  return 0;
}
