#!/bin/sh
# The real client: generated headers compiled by strict C and C++ compilers
# into a program that writes the array back out, which must equal the input.
# Usage: compile_roundtrip.sh TOOL CC CXX (clang and clang++ are tried too when present)
set -eu
tool=$1
compilers="$2:$3"
if command -v clang >/dev/null && command -v clang++ >/dev/null; then
  compilers="$compilers clang:clang++"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c 50007 /dev/urandom >"$work/random.bin"
: >"$work/empty.bin"
printf 'x' >"$work/one.bin"

for input in random empty one; do
  "$tool" "$work/$input.bin" "$work/data.h" blob >/dev/null
  cat >"$work/main.c" <<'PROGRAM'
#include <stdio.h>
#include "data.h"
int main(void) {
  /* blob_SIZE is 0 for an empty input, whose array holds one placeholder. */
  if (sizeof blob != (blob_SIZE > 0 ? blob_SIZE : 1)) return 2;
  return fwrite(blob, 1, blob_SIZE, stdout) == (size_t)blob_SIZE ? 0 : 1;
}
PROGRAM
  cp "$work/main.c" "$work/main.cpp"
  for pair in $compilers; do
    cc=${pair%%:*} cxx=${pair#*:}
    for std in c89 c99 c11 c17; do
      "$cc" -std=$std -pedantic-errors -Wall -Wextra -Werror -I"$work" "$work/main.c" -o "$work/prog"
      "$work/prog" >"$work/back.bin"
      cmp "$work/$input.bin" "$work/back.bin" || { echo "$input: $cc $std round trip differs"; exit 1; }
    done
    for std in c++98 c++11 c++17 c++20; do
      "$cxx" -std=$std -pedantic-errors -Wall -Wextra -Werror -I"$work" "$work/main.cpp" -o "$work/prog"
      "$work/prog" >"$work/back.bin"
      cmp "$work/$input.bin" "$work/back.bin" || { echo "$input: $cxx $std round trip differs"; exit 1; }
    done
  done
done
echo "round trips equal for random, empty and one-byte inputs with $compilers"
