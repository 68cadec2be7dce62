#include "message.h"

unsigned long message_size_from_c(void) {
  /* sizeof the array equals the macro for any non-empty input. */
  return (unsigned long)sizeof message == (unsigned long)message_SIZE ? message_SIZE : 0UL;
}
