#include <stdio.h>

#include "assets.h"

/* Prints the size and a checksum of the bundled file named on the command
   line ("assets/message.txt"); status 1 if the bundle has no such file. */
int main(int argc, char **argv) {
  const struct arraysrc_file *file = assets_find(argc > 1 ? argv[1] : "");
  unsigned long sum = 0, i;
  if (file == NULL) {
    fprintf(stderr, "no file %s among the %lu bundled\n", argc > 1 ? argv[1] : "", (unsigned long)assets_COUNT);
    return 1;
  }
  for (i = 0; i < file->size; ++i) sum = (sum + file->data[i]) & 0xFFFFFFFFUL;
  printf("size %lu\nsum %lu\n", (unsigned long)file->size, sum);
  return 0;
}
