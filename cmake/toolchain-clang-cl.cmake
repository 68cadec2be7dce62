# An MSVC-like toolchain on Linux, for testing without MSVC: clang 19 run
# under the name clang-cl (pass its path as CMAKE_C_COMPILER and
# CMAKE_CXX_COMPILER), lld-link 19 and llvm-lib. Static libraries only: there
# is no Windows SDK here to link programs against. ARRAYSRC_CL_TARGET picks
# the target: x86_64-pc-windows-msvc (default), i686-pc-windows-msvc or
# aarch64-pc-windows-msvc.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT ARRAYSRC_CL_TARGET)
  set(ARRAYSRC_CL_TARGET x86_64-pc-windows-msvc)
endif()
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${ARRAYSRC_CL_TARGET}")
set(CMAKE_C_COMPILER_TARGET ${ARRAYSRC_CL_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${ARRAYSRC_CL_TARGET})
set(CMAKE_LINKER lld-link-19)
set(CMAKE_AR llvm-lib)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# What cl has: no GNU inline assembly.
set(CMAKE_C_FLAGS_INIT "/clang:-fno-gnu-inline-asm")
set(CMAKE_CXX_FLAGS_INIT "/clang:-fno-gnu-inline-asm")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ARRAYSRC_CL_TARGET)
