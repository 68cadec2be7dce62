#include <cstdint>
#include <cstdio>

#include "gen/message_data.h"

extern "C" unsigned long message_size_from_c(void);

int main() {
  // The sum of the bytes, modulo 2^32: enough to see that they all arrived.
  std::uint32_t sum = 0;
  for (unsigned long i = 0; i < message_data_SIZE; ++i) sum += message_data[i];
  std::printf("size %lu\nsum %lu\nsize seen from C %lu\n",
              static_cast<unsigned long>(message_data_SIZE), static_cast<unsigned long>(sum),
              message_size_from_c());
  return 0;
}
