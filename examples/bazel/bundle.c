#include <stdio.h>

/* The live build of the same bundle (live_bundle_example) reads the files
   from the workspace when it runs. */
#ifdef LIVE_ASSETS
#include "live_assets.h"
#define assets_files live_assets_files
#define assets_find live_assets_find
#else
#include "assets.h"
#endif

/* Lists every file of the bundle with its size and a checksum of its bytes,
   then finds one by its path. */
int main(void) {
  const struct arraysrc_file *file;
  for (file = assets_files; file->path != NULL; ++file) {
    unsigned long sum = 0, i;
    for (i = 0; i < file->size; ++i) sum = (sum + file->data[i]) & 0xFFFFFFFFUL;
    printf("%s %lu %lu\n", file->path, (unsigned long)file->size, sum);
  }
  file = assets_find("assets/message.txt");
  /* Text files can be used as C strings: a zero byte follows every file. */
  if (file != NULL) printf("%s", (const char *)file->data);
  return file != NULL ? 0 : 1;
}
