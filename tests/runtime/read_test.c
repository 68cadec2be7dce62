/* <name>_read and its decoder, against zlib: random and text data of the
   sizes that sit at the decoder's edges, compressed by zlib at every level
   and with every strategy (stored, fixed and dynamic blocks; Z_RLE,
   Z_HUFFMAN_ONLY), must come back exact; damaged streams must be refused,
   with nothing written past the buffer. The data is seeded: the seed is
   printed, and ARRAYSRC_SEED sets it. */
#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

#include "sample.h"
#include "sample_read.c"

static int failures;

static void check(int holds, const char *what, size_t size, int level, int strategy) {
  if (!holds) {
    ++failures;
    fprintf(stderr, "FAILED: %s (size %lu, level %d, strategy %d)\n", what, (unsigned long)size, level, strategy);
  }
}

static unsigned long seed;

static unsigned next_random(void) {
  seed = (seed * 1103515245UL + 12345UL) & 0xffffffffUL;
  return (unsigned)(seed >> 16);
}

/* Text: words from a small vocabulary, so that matches reach far back. */
static void fill(unsigned char *bytes, size_t size, int text) {
  static const char *const words[] = {"the ", "bundle ", "reads ", "a ", "file\n", "of ", "bytes ", "{\"x\": 1}, "};
  size_t i = 0;
  while (i < size) {
    if (!text) {
      bytes[i++] = (unsigned char)next_random();
    } else {
      const char *word = words[next_random() % 8];
      while (*word != '\0' && i < size) bytes[i++] = (unsigned char)*word++;
    }
  }
}

/* zlib's gzip of `bytes`, in a buffer of exactly its size. */
static unsigned char *gzip_of(const unsigned char *bytes, size_t size, int level, int strategy, size_t *gzip_size) {
  z_stream stream;
  unsigned char *out;
  uLong room;
  memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy) != Z_OK) return NULL;
  room = deflateBound(&stream, (uLong)size);
  out = (unsigned char *)malloc(room);
  stream.next_in = (unsigned char *)bytes;
  stream.avail_in = (uInt)size;
  stream.next_out = out;
  stream.avail_out = (uInt)room;
  if (out == NULL || deflate(&stream, Z_FINISH) != Z_STREAM_END) {
    free(out);
    deflateEnd(&stream);
    return NULL;
  }
  *gzip_size = room - stream.avail_out;
  deflateEnd(&stream);
  return (unsigned char *)realloc(out, *gzip_size > 0 ? *gzip_size : 1);
}

/* Reads `gzip` as the stored copy of a file of `size` bytes into a buffer of
   `capacity` followed by guard bytes, which must stay as they were. */
static int read_back(const unsigned char *gzip, size_t gzip_size, size_t size, size_t capacity,
                     unsigned char **bytes) {
  struct arraysrc_file file;
  size_t i;
  int result;
  memset(&file, 0, sizeof file);
  file.path = "f";
  file.size = size;
  file.gzip_data = gzip;
  file.gzip_size = gzip_size;
  *bytes = (unsigned char *)malloc(capacity + 64);
  if (*bytes == NULL) return 99;
  memset(*bytes, 0xa5, capacity + 64);
  result = sample_read(&file, *bytes, capacity);
  for (i = capacity; i < capacity + 64; ++i) {
    if ((*bytes)[i] != 0xa5) result = 98;
  }
  return result;
}

static void check_exact(void) {
  static const size_t sizes[] = {0, 1, 255, 32767, 32768, 32769, 1 << 20};
  static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  size_t s, t, k;
  int level;
  for (s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
    for (t = 0; t < 2; ++t) {
      const size_t size = sizes[s];
      unsigned char *bytes = (unsigned char *)malloc(size + 1);
      fill(bytes, size, (int)t);
      for (level = 0; level <= 9; ++level) {
        for (k = 0; k < sizeof strategies / sizeof strategies[0]; ++k) {
          size_t gzip_size = 0;
          unsigned char *back = NULL;
          unsigned char *gzip;
          /* A megabyte once a level; level 0 stores whatever the strategy. */
          if ((size == 1 << 20 || level == 0) && k > 0) continue;
          gzip = gzip_of(bytes, size, level, strategies[k], &gzip_size);
          check(gzip != NULL, "zlib compressed", size, level, strategies[k]);
          if (gzip == NULL) continue;
          check(read_back(gzip, gzip_size, size, size, &back) == ARRAYSRC_READ_OK &&
                    (size == 0 || memcmp(back, bytes, size) == 0),
                t ? "text read back exact" : "random bytes read back exact", size, level, strategies[k]);
          free(back);
          if (size > 0) {
            check(read_back(gzip, gzip_size, size, size - 1, &back) == ARRAYSRC_READ_SHORT_BUFFER,
                  "a buffer one byte short refused", size, level, strategies[k]);
            free(back);
          }
          free(gzip);
        }
      }
      free(bytes);
    }
  }
}

/* A gzip member around `deflate` bytes, with a trailer for `size` bytes of `crc`. */
static size_t member(unsigned char *out, const unsigned char *deflated, size_t length, unsigned long crc,
                     unsigned long size) {
  static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 2, 3};
  int i;
  memcpy(out, header, 10);
  memcpy(out + 10, deflated, length);
  for (i = 0; i < 4; ++i) out[10 + length + i] = (unsigned char)(crc >> (8 * i));
  for (i = 0; i < 4; ++i) out[14 + length + i] = (unsigned char)(size >> (8 * i));
  return 18 + length;
}

static void check_damaged(void) {
  /* Hand-made blocks: BTYPE 3; a fixed block whose first symbol copies from
     before the start; stored blocks whose NLEN doesn't match LEN in its low
     or its high byte; a dynamic block whose code lengths ask for too many codes (all 19
     code-length codes of length 1). */
  static const unsigned char bad_type[] = {0x07, 0x00};
  static const unsigned char distance_too_far[] = {0x03, 0x02, 0x00};
  static const unsigned char bad_stored_low[] = {0x01, 0x05, 0x00, 0x00, 0xff, 'h', 'e', 'l', 'l', 'o'};
  static const unsigned char bad_stored_high[] = {0x01, 0x05, 0x00, 0xfa, 0x00, 'h', 'e', 'l', 'l', 'o'};
  static const unsigned char oversubscribed[] = {0x05, 0xe0, 0x93, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x00};
  static const unsigned char good_stored[] = {0x01, 0x05, 0x00, 0xfa, 0xff, 'h', 'e', 'l', 'l', 'o'};
  const unsigned long hello_crc = crc32(0L, (const Bytef *)"hello", 5);
  unsigned char made[64], text[4096], *gzip, *back = NULL;
  size_t length, gzip_size = 0, cut;
  struct damaged_case {
    const unsigned char *deflated;
    size_t length;
    const char *what;
  } cases[5];
  size_t i;
  cases[0].deflated = bad_type, cases[0].length = sizeof bad_type, cases[0].what = "a block of type 3";
  cases[1].deflated = distance_too_far, cases[1].length = sizeof distance_too_far,
  cases[1].what = "a distance before the start";
  cases[2].deflated = bad_stored_low, cases[2].length = sizeof bad_stored_low,
  cases[2].what = "a stored length and its complement's low byte";
  cases[3].deflated = bad_stored_high, cases[3].length = sizeof bad_stored_high,
  cases[3].what = "a stored length and its complement's high byte";
  cases[4].deflated = oversubscribed, cases[4].length = sizeof oversubscribed,
  cases[4].what = "code lengths that ask for too many codes";
  for (i = 0; i < 5; ++i) {
    length = member(made, cases[i].deflated, cases[i].length, hello_crc, 5);
    check(read_back(made, length, 5, 5, &back) == ARRAYSRC_READ_DAMAGED, cases[i].what, 5, -1, -1);
    free(back);
  }
  length = member(made, good_stored, sizeof good_stored, hello_crc, 5);
  check(read_back(made, length, 5, 5, &back) == ARRAYSRC_READ_OK && memcmp(back, "hello", 5) == 0,
        "a hand-made stored block", 5, -1, -1);
  free(back);
  made[length - 8] ^= 1;
  check(read_back(made, length, 5, 5, &back) == ARRAYSRC_READ_DAMAGED, "a wrong CRC", 5, -1, -1);
  free(back);
  made[length - 8] ^= 1;
  made[length - 4] ^= 1;
  check(read_back(made, length, 5, 5, &back) == ARRAYSRC_READ_DAMAGED, "a wrong length", 5, -1, -1);
  free(back);
  made[length - 4] ^= 1;
  made[0] ^= 1;
  check(read_back(made, length, 5, 5, &back) == ARRAYSRC_READ_DAMAGED, "a wrong magic number", 5, -1, -1);
  free(back);
  made[0] ^= 1;
  check(read_back(made, length, 4, 5, &back) == ARRAYSRC_READ_DAMAGED, "more bytes than the file's size", 4, -1, -1);
  free(back);
  check(read_back(made, length, 6, 6, &back) == ARRAYSRC_READ_DAMAGED, "fewer bytes than the file's size", 6, -1, -1);
  free(back);
  /* Every cut of a dynamic stream, each in a buffer of exactly its length. */
  fill(text, sizeof text, 1);
  gzip = gzip_of(text, sizeof text, 9, Z_DEFAULT_STRATEGY, &gzip_size);
  for (cut = 0; gzip != NULL && cut < gzip_size; ++cut) {
    unsigned char *truncated = (unsigned char *)malloc(cut > 0 ? cut : 1);
    if (cut > 0) memcpy(truncated, gzip, cut);
    check(read_back(truncated, cut, sizeof text, sizeof text, &back) == ARRAYSRC_READ_DAMAGED, "a truncated stream",
          cut, 9, 0);
    free(back);
    free(truncated);
  }
  free(gzip);
  check(sample_read(NULL, made, 1) == ARRAYSRC_READ_DAMAGED, "no file", 0, -1, -1);
}

int main(void) {
  const char *asked = getenv("ARRAYSRC_SEED");
  seed = asked != NULL ? strtoul(asked, NULL, 10) : 20261209UL;
  printf("seed %lu (ARRAYSRC_SEED)\n", seed);
  check_exact();
  check_damaged();
  if (failures == 0) printf("<name>_read: every check passed\n");
  return failures == 0 ? 0 : 1;
}
