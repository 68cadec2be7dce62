/* Reads standard input to its end and prints how many bytes it held, keeping
 * only its first and last bytes in the two files named: a counter for output
 * far too large to store. */
#define _FILE_OFFSET_BITS 64
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kept = 256, chunk = 1 << 20 };

static int save(const char* path, const char* bytes, size_t length) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  const int ok = fwrite(bytes, 1, length, file) == length;
  return fclose(file) == 0 && ok;
}

int main(int argc, char* argv[]) {
  static char buffer[chunk];
  char first[kept], last[kept];
  size_t first_length = 0, last_length = 0;
  unsigned long long total = 0;
  if (argc != 3) {
    fprintf(stderr, "usage: stream_summary HEAD_FILE TAIL_FILE < stream\n");
    return 2;
  }
  for (;;) {
    const ssize_t got = read(0, buffer, chunk);
    if (got < 0) return perror("read"), 1;
    if (got == 0) break;
    const size_t n = (size_t)got;
    while (first_length < kept && first_length < total + n) {
      first[first_length] = buffer[first_length - total];
      ++first_length;
    }
    if (n >= kept) {
      memcpy(last, buffer + n - kept, kept);
      last_length = kept;
    } else {
      const size_t keep_old = last_length + n > kept ? kept - n : last_length;
      memmove(last, last + last_length - keep_old, keep_old);
      memcpy(last + keep_old, buffer, n);
      last_length = keep_old + n;
    }
    total += n;
  }
  if (!save(argv[1], first, first_length) || !save(argv[2], last, last_length)) return 1;
  printf("%llu\n", total);
  return 0;
}
