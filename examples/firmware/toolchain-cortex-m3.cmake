# A Cortex-M3 with newlib and semihosting, as QEMU's mps2-an385 board runs
# it: arm-none-eabi-gcc (Debian: gcc-arm-none-eabi, libnewlib-arm-none-eabi).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m3 -mthumb -ffunction-sections -fdata-sections")
# Semihosting's C library (output and exit through the debugger, or QEMU),
# the board's memory map, and nothing linked that isn't used.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "--specs=rdimon.specs -T${CMAKE_CURRENT_LIST_DIR}/mps2-an385.ld -Wl,--gc-sections")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE NEVER)
