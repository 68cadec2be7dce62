/* The vector table: the stack's top, then newlib's start-up code, which
   zeroes .bss, opens semihosting and calls main. */
extern char __stack[];
extern void _start(void);

static void stop(void) {
  for (;;) {
  }
}

__attribute__((section(".vectors"), used)) static void (*const vectors[16])(void) = {
    (void (*)(void))__stack, _start, stop, stop, stop, stop, stop, stop,
    stop,                    stop,   stop, stop, stop, stop, stop, stop,
};
