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

# Random bytes from a fixed seed, the same on every run.
LC_ALL=C awk 'BEGIN { s = 20261209; for (i = 0; i < 50007; i++) { s = (s * 48271) % 2147483647; printf "%c", int(s / 8388608) } }' \
  >"$work/random.bin"
: >"$work/empty.bin"
printf 'x' >"$work/one.bin"

round_trip() {  # compiler standard source: build, run, compare with $input
  "$1" -std=$2 -pedantic-errors -Wall -Wextra -Werror -I"$work" "$work/$3" -o "$work/prog"
  "$work/prog" >"$work/back.bin"
  cmp "$work/$input.bin" "$work/back.bin" || { echo "$input: $1 $2 round trip differs"; exit 1; }
}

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

for input in random empty one; do
  "$tool" "$work/$input.bin" "$work/data.h" blob >/dev/null
  for pair in $compilers; do
    for std in c89 c99 c11 c17; do round_trip "${pair%%:*}" $std main.c; done
    for std in c++98 c++11 c++17 c++20; do round_trip "${pair#*:}" $std main.cpp; done
  done
done
echo "round trips equal for random, empty and one-byte inputs with $compilers"
