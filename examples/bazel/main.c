#include <stdio.h>

/* Included by one source file only: each inclusion compiles the array again. */
#include "gen/message_data.h"

int main(void) {
  /* The sum of the bytes, modulo 2^32: enough to see that they all arrived. */
  unsigned long sum = 0, i;
  for (i = 0; i < message_SIZE; ++i) sum = (sum + message[i]) & 0xFFFFFFFFUL;
  printf("size %lu\nsum %lu\n", (unsigned long)message_SIZE, sum);
  return 0;
}
