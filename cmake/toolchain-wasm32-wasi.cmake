# WebAssembly for WASI with clang 19 and Debian's wasi-libc and
# libclang-rt-19-dev-wasm32: cmake -DCMAKE_TOOLCHAIN_FILE=<this file> ...
# Run the programs with a WASI runtime (wasmtime, Node's node:wasi).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian's wasi-libc lies in /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi.
set(CMAKE_SYSROOT /usr)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
