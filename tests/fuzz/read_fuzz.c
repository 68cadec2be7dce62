/* <name>_read's decoder on any bytes taken as a stored gzip copy, against
   zlib: where zlib decodes them, whole and alone, to as many bytes as their
   trailer says, the decoder must give the same bytes; where it doesn't,
   the decoder may still take a stream zlib finds too loose (a Huffman code
   with codes to spare) but must check its CRC and length; and it never
   reads or writes out of bounds (the sanitizers). */
#include <stdint.h>
#include <stdlib.h>
#include <zlib.h>

#include "sample.h"
#include "sample_read.c"

/* zlib's decoding of one whole gzip member into exactly `size` bytes. */
static int zlib_decodes(const uint8_t *data, size_t size, unsigned char *out, size_t out_size) {
  z_stream stream;
  int result;
  memset(&stream, 0, sizeof stream);
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return 0;
  stream.next_in = (unsigned char *)data;
  stream.avail_in = (uInt)size;
  stream.next_out = out;
  stream.avail_out = (uInt)out_size;
  result = inflate(&stream, Z_FINISH);
  result = result == Z_STREAM_END && stream.avail_in == 0 && stream.avail_out == 0;
  inflateEnd(&stream);
  return result;
}

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  struct arraysrc_file file;
  unsigned char *ours, *theirs;
  size_t declared;
  int read;
  if (size < 4) return 0;
  declared = (size_t)data[size - 4] | (size_t)data[size - 3] << 8 | (size_t)data[size - 2] << 16 |
             (size_t)data[size - 1] << 24;
  if (declared > (1u << 20)) return 0;
  memset(&file, 0, sizeof file);
  file.path = "f";
  file.size = declared;
  file.gzip_data = data;
  file.gzip_size = size;
  ours = (unsigned char *)malloc(declared + 1);
  theirs = (unsigned char *)malloc(declared + 1);
  if (ours == NULL || theirs == NULL) abort();
  read = sample_read(&file, ours, declared);
  if (zlib_decodes(data, size, theirs, declared) &&
      (read != ARRAYSRC_READ_OK || memcmp(ours, theirs, declared) != 0)) {
    abort();
  }
  if (read == ARRAYSRC_READ_OK && crc32(0L, ours, (uInt)declared) != (uLong)(data[size - 8] | data[size - 7] << 8 |
                                                                             (uLong)data[size - 6] << 16 |
                                                                             (uLong)data[size - 5] << 24)) {
    abort();
  }
  free(ours);
  free(theirs);
  return 0;
}
