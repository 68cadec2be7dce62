/* Every file of the bundle read through www_read on the target, decoded
   where only its gzip copy is stored, and checked against its validator
   (the FNV-1a hash of the bytes); prints one line a file and a summary.
   Stored raw (FIRMWARE_STORE=raw), the bundle has no www_read: the bytes
   are copied. */
#include <stdio.h>
#include <string.h>

#include "www.h"

static unsigned char buffer[64 * 1024];

static int exact(const struct arraysrc_file *file) {
  unsigned long long hash = 14695981039346656037ULL;
  char etag[19];
  size_t i;
  int shift;
  for (i = 0; i < file->size; ++i) {
    hash ^= buffer[i];
    hash *= 1099511628211ULL;
  }
  etag[0] = '"';
  for (shift = 60, i = 1; shift >= 0; shift -= 4) etag[i++] = "0123456789abcdef"[(hash >> shift) & 15];
  etag[17] = '"';
  etag[18] = '\0';
  for (i = 0; i < sizeof etag; ++i) {
    if (etag[i] != file->etag[i]) return 0;
  }
  return 1;
}

int main(void) {
  size_t i, good = 0;
  for (i = 0; i < www_count; ++i) {
    const struct arraysrc_file *file = &www_files[i];
#ifdef ARRAYSRC_READ_OK
    const int ok = www_read(file, buffer, sizeof buffer) == ARRAYSRC_READ_OK && exact(file);
#else
    const int ok = file->size <= sizeof buffer && memcpy(buffer, file->data, file->size) != NULL && exact(file);
#endif
    printf("%s %s %lu bytes%s\n", ok ? "ok" : "WRONG", file->path, (unsigned long)file->size,
           file->data == NULL ? ", decoded from gzip" : "");
    good += ok;
  }
  printf("firmware: %lu of %lu files exact\n", (unsigned long)good, (unsigned long)www_count);
  return good == www_count ? 0 : 1;
}
