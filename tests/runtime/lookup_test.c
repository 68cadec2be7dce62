/* The table's lookup and <name>_read, compiled on their own as C and C++ in
   every standard the generated files promise: a bundle of one file,
   "a.txt", in the first of two slots, and paths absent from it, some of
   which share its slot. */
#include "sample.h"

static const unsigned char sample_bytes[16] = "one";

#include "sample_lookup.c"
#include "sample_read.c"

int main(void) {
  /* "a.tx", "A.txt", "y" and "a" hash to the first slot, "b/c.txt" and "zz" to the second. */
  static const char *const absent[] = {"a.tx", "A.txt", "y", "a", "b/c.txt", "zz", "", "a.txt/", "a.txt."};
  size_t i;
  if (sample_count != 1 || sample_find("a.txt") != &sample_files[0] || sample_find(NULL) != NULL) return 1;
  for (i = 0; i < sizeof absent / sizeof absent[0]; ++i) {
    if (sample_find(absent[i]) != NULL) return 2;
  }
  sample_reload();
  if (sample_files[1].path != NULL || sample_files[0].size != 3) return 3;
  {
    char copy[4] = "xyz";
    if (sample_read(&sample_files[0], copy, 2) != ARRAYSRC_READ_SHORT_BUFFER || copy[0] != 'x') return 4;
    if (sample_read(&sample_files[0], copy, 3) != ARRAYSRC_READ_OK || memcmp(copy, "one", 3) != 0) return 5;
  }
  return 0;
}
