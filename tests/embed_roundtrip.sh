#!/bin/bash
# The headers arraysrc-embed writes, compiled by every compiler here in every
# language mode into a program that writes the array back out, which must
# equal the input; sizeof and _SIZE are checked, and two translation units
# share one copy in the object mode. In the automatic mode, compilers with
# #embed must not need the tool's text, and the others must not need the copy.
# Every build is a case of its own, run as many at a time as there are cores;
# every failure is reported by name.
# Usage: tests/embed_roundtrip.sh ARRAYSRC_EMBED
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
embed=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$repo/tests/script_support.sh"
export WINEDEBUG=-all

# compiler : C standards : C++ compiler : C++ standards : runner ("none": link only)
table=(
  "gcc:c89 c99 c11 c17 c2x:g++:c++98 c++11 c++17 c++20 c++23:"
  "clang:c89 c99 c11 c17 c2x:clang++:c++98 c++11 c++17 c++20 c++2b:"
)
command -v clang-19 >/dev/null &&
  table+=("clang-19:c89 c99 c11 c17 c23:clang++-19:c++98 c++11 c++14 c++17 c++20 c++23:")
command -v x86_64-w64-mingw32-gcc-posix >/dev/null && command -v wine >/dev/null &&
  table+=("x86_64-w64-mingw32-gcc-posix:c17:x86_64-w64-mingw32-g++-posix:c++17:wine")
# i686 MinGW puts an underscore before C names: built and linked only, as
# this wine runs no 32-bit programs.
command -v i686-w64-mingw32-gcc-posix >/dev/null &&
  table+=("i686-w64-mingw32-gcc-posix:c17:i686-w64-mingw32-g++-posix:c++17:none")
command -v tcc >/dev/null && table+=("tcc:c99:::")
# WebAssembly for WASI (clang 19, wasi-libc), run under Node's WASI.
if command -v clang-19 >/dev/null && [ -e /usr/include/wasm32-wasi/stdio.h ] && command -v node >/dev/null; then
  mkdir -p "$work/wasm"
  printf '#!/bin/sh\nexec clang-19 --target=wasm32-wasi --sysroot=/usr "$@"\n' >"$work/wasm/wasm32-wasi-clang"
  write_wasi_runner "$work/wasm/wasi-node"
  chmod +x "$work/wasm/wasm32-wasi-clang"
  # The target, not the language modes, is what this row adds: clang 19 runs them all above.
  table+=("$work/wasm/wasm32-wasi-clang:c99 c23:::$work/wasm/wasi-node")
fi

cat >"$work/main.c" <<'C'
#include <stdio.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include "data.h"
const unsigned char* other_copy(void);
int main(void) {
  size_t expected = data_SIZE > 0 ? data_SIZE : 1;
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (sizeof data != expected) return 2;
#ifdef SHARED_COPY
  if (other_copy() != data) return 3;
#else
  if (other_copy() == 0) return 3;
#endif
  return fwrite(data, 1, data_SIZE, stdout) == (size_t)data_SIZE ? 0 : 1;
}
C
printf '#include "data.h"\nconst unsigned char* other_copy(void) { return data; }\n' >"$work/other.c"
cp "$work/main.c" "$work/main.cpp"
cp "$work/other.c" "$work/other.cpp"

: >"$work/empty.bin"
printf 'x' >"$work/one.bin"
printf '\000\001\002\003\004\005\006\007\010\011\012\013\014' >"$work/thirteen.bin"
every_byte_value >"$work/distinct.bin"
seeded_bytes 1048576 2 >"$work/large.bin"

oldest_and_newest() {  # std...: the first and the last of a list
  [ $# -eq 0 ] || echo "$1" "${@: -1}" | awk '{ print $1, ($2 != $1 ? $2 : "") }'
}

has_embed() {  # cc std lang
  local x=c; [ "$3" = cpp ] && x=c++
  printf '#if !defined(__has_embed)\n#error\n#endif\n' | "$1" -std="$2" -E -x $x - >/dev/null 2>&1
}

round_trip() {  # cc std lang mode input runner: one build, run and comparison
  local cc=$1 std=$2 lang=$3 mode=$4 input=$5 runner=$6
  local gen="$work/gen-$input-$mode" dir="$work/$1-$2-$4-$5"
  mkdir -p "$dir"
  local sources=("$work/main.$lang" "$work/other.$lang") defines=() include="$gen"
  if [ "$mode" = object ]; then
    # .incbin names the copy where it was generated.
    sources+=("$gen/data.h.arraysrc-data.c")
    [ "$lang" = c ] || { cp "$gen/data.h.arraysrc-data.c" "$dir/data.cpp" && sources[2]="$dir/data.cpp"; }
    [ "$cc" = tcc ] || defines+=(-DSHARED_COPY)
  elif [ "$mode" = auto ]; then
    # Each compiler reads only the file it should.
    include="$dir"
    cp "$gen/data.h" "$dir/"
    if has_embed "$cc" "$std" "$lang"; then
      cp "$gen/data.h.arraysrc-bytes.inc" "$dir/"
    else
      cp "$gen/data.h.arraysrc-array.inc" "$dir/"
    fi
  fi
  local flags=(-std="$std" -Wall -Wextra -Werror -pedantic-errors)
  [ "$cc" = tcc ] && flags=(-std="$std" -Wall -Werror)
  "$cc" "${flags[@]}" "${defines[@]}" -I"$include" "${sources[@]}" -o "$dir/prog" || fail "no build"
  case "$cc" in *mingw*) set -- "$dir/prog.exe" ;; *) set -- "$dir/prog" ;; esac
  if [ "$runner" != none ]; then
    ${runner:+$runner} "$1" >"$dir/back.bin" || fail "exit $?"
    cmp -s "$work/$input.bin" "$dir/back.bin" || fail "round trip differs"
  fi
  rm -rf "$dir"
}

for input in empty one thirteen distinct large; do
  for mode in auto array object; do
    gen="$work/gen-$input-$mode"
    mkdir "$gen"
    if [ "$mode" = object ]; then
      "$embed" object "$work/$input.bin" "$gen/data.h" data arraysrc_test_data \
        "$gen/data.h.arraysrc-data.c" || fail "arraysrc-embed $mode $input"
    else
      "$embed" "$mode" "$work/$input.bin" "$gen/data.h" data || fail "arraysrc-embed $mode $input"
    fi
    for row in "${table[@]}"; do
      IFS=: read -r cc c_stds cxx cxx_stds runner <<<"$row"
      # Every language mode reads the 256 distinct bytes, which span lines;
      # the edge sizes go through the oldest and the newest mode, and the
      # large input through the newest: the text's constructs are the same
      # for every size, so the other pairs would build nothing new.
      case "$input" in
        distinct) ;;
        large) c_stds=${c_stds##* } cxx_stds=${cxx_stds##* } ;;
        *) c_stds=$(oldest_and_newest $c_stds) cxx_stds=$(oldest_and_newest $cxx_stds) ;;
      esac
      for std in $c_stds; do
        # Where the automatic mode reads the same array text, the array mode builds nothing new.
        [ "$mode" != array ] || has_embed "$cc" "$std" c || continue
        run_case "$cc -std=$std $mode $input" round_trip "$cc" "$std" c "$mode" "$input" "$runner"
      done
      [ -n "$cxx" ] || continue
      for std in $cxx_stds; do
        [ "$mode" != array ] || has_embed "$cxx" "$std" cpp || continue
        run_case "$cxx -std=$std $mode $input" round_trip "$cxx" "$std" cpp "$mode" "$input" "$runner"
      done
    done
  done
done
# Layout: TEXT's zero, ALIGN 4096 and SECTION, alone and together, in the
# automatic and object modes, checked by a program that finds the zero, the
# address and, through the linker's __start_ and __stop_, the section.
cat >"$work/layout.c" <<'C'
#include <stdio.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include "data.h"
#ifdef IN_SECTION
extern const unsigned char __start_arraysrc_test[], __stop_arraysrc_test[];
#endif
int main(void) {
  const unsigned char *bytes = data;
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
#ifdef TEXT
  if (sizeof data != data_SIZE + 1 || data[data_SIZE] != 0) return 2;
#endif
#ifdef ALIGNMENT
  if ((size_t)bytes % ALIGNMENT != 0) return 3;
#endif
#ifdef IN_SECTION
  if (bytes < __start_arraysrc_test || bytes + sizeof data > __stop_arraysrc_test) return 4;
#endif
  return fwrite(bytes, 1, data_SIZE, stdout) == (size_t)data_SIZE ? 0 : 1;
}
C
cp "$work/layout.c" "$work/layout.cpp"
layout_trip() {  # gen cc std lang mode input runner defines...
  local gen=$1 cc=$2 std=$3 lang=$4 mode=$5 input=$6 runner=$7 dir program
  shift 7
  dir=$(mktemp -d "$work/layout.XXXXXX")
  local sources=("$work/layout.$lang")
  if [ "$mode" = object ]; then
    sources+=("$gen/data.h.arraysrc-data.c")
    [ "$lang" = c ] || { cp "$gen/data.h.arraysrc-data.c" "$dir/data.cpp" && sources[1]="$dir/data.cpp"; }
  fi
  case "$cc" in *mingw*) program="$dir/prog.exe" ;; *) program="$dir/prog" ;; esac
  "$cc" -std="$std" -Wall -Wextra -Werror -pedantic-errors "$@" -I"$gen" "${sources[@]}" -o "$program" || fail "no build"
  ${runner:+$runner} "$program" >"$dir/back" || fail "exit $?"
  cmp -s "$work/$input.bin" "$dir/back" || fail "round trip differs"
  rm -rf "$dir"
}
layouts=("--text:-DTEXT" "--align 4096:-DALIGNMENT=4096" "--section arraysrc_test:-DIN_SECTION"
         "--text --align 4096 --section arraysrc_test:-DTEXT -DALIGNMENT=4096 -DIN_SECTION")
generated=0
for layout in "${layouts[@]}"; do
  IFS=: read -r options defines <<<"$layout"
  inputs="distinct"
  [[ "$options" = *section* ]] && [[ "$options" = *text* ]] && inputs="distinct empty"
  for input in $inputs; do
    for mode in auto object; do
      generated=$((generated + 1))
      gen="$work/layout-gen-$generated"
      mkdir "$gen"
      if [ "$mode" = object ]; then
        "$embed" object "$work/$input.bin" "$gen/data.h" data arraysrc_layout_data \
          "$gen/data.h.arraysrc-data.c" $options || fail "arraysrc-embed object $options"
      else
        "$embed" auto "$work/$input.bin" "$gen/data.h" data $options || fail "arraysrc-embed auto $options"
      fi
      for row in "${table[@]}"; do
        IFS=: read -r cc c_stds cxx cxx_stds runner <<<"$row"
        case "$cc" in
          gcc | clang-19) ;;
          *mingw*) [ "$runner" = wine ] && [[ "$options" != *section* ]] || continue ;;
          *) continue ;;
        esac
        for language in c cpp; do
          compiler=$cc stds=$c_stds
          [ "$language" = c ] || { compiler=$cxx stds=$cxx_stds; }
          # GCC and Clang take the same attribute in every language mode: the
          # oldest and the newest stand for the others.
          for std in $(oldest_and_newest $stds); do
            name="$compiler -std=$std $mode $options $input"
            # shellcheck disable=SC2086
            run_case "$name" layout_trip "$gen" "$compiler" "$std" $language "$mode" "$input" "$runner" $defines
            if [ "$cc" = clang-19 ] && [ "$mode" = auto ]; then
              # shellcheck disable=SC2086
              run_case "$name without #embed" layout_trip "$gen" "$compiler" "$std" $language "$mode" "$input" \
                "$runner" $defines -DARRAYSRC_NO_EMBED
            fi
          done
        done
      done
    done
  done
done

# A bundle of a tree with every kind of name, listed back byte for byte by
# every compiler in every language mode; and an empty bundle.
make_bundle_tree "$work/tree"
mkdir "$work/bundle" "$work/empty-tree"
write_bundle_lister "$work/bundle/list.c" www
cp "$work/bundle/list.c" "$work/bundle/list.cpp"
"$embed" bundle www "$work/bundle/www.h" "$work/bundle/www.c" --directory "$work/tree" --prefix 'www/' ||
  fail "arraysrc-embed bundle"
cp "$work/bundle/www.c" "$work/bundle/www.cpp"
bundle_expected "$work/tree" 'www/' >"$work/bundle/expected"
write_bundle_lister "$work/bundle/list-none.c" none
# Two bundles' headers in one translation unit.
sed -i '1i #include "www.h"' "$work/bundle/list-none.c"
"$embed" bundle none "$work/bundle/none.h" "$work/bundle/none.c" --directory "$work/empty-tree" ||
  fail "arraysrc-embed bundle of an empty folder"
bundle_trip() {  # cc std lang runner
  local cc=$1 std=$2 lang=$3 runner=$4 flags=(-std="$2" -Wall -Wextra -Werror -pedantic-errors) dir program
  [ "$cc" = tcc ] && flags=(-std="$std" -Wall -Werror)
  dir=$(mktemp -d "$work/bundle-trip.XXXXXX")
  case "$cc" in *mingw*) program="$dir/list.exe" ;; *) program="$dir/list" ;; esac
  "$cc" "${flags[@]}" -I"$work/bundle" "$work/bundle/list.$lang" "$work/bundle/www.$lang" -o "$program" ||
    fail "the bundle does not build"
  if [ "$runner" != none ]; then
    ${runner:+$runner} "$program" >"$dir/back" || fail "the bundle lister exited with $?"
    cmp -s "$work/bundle/expected" "$dir/back" || fail "the bundle differs from the tree"
  fi
  if [ "$lang" = c ]; then
    "$cc" "${flags[@]}" -I"$work/bundle" "$work/bundle/list-none.c" "$work/bundle/none.c" -o "$program" ||
      fail "the empty bundle does not build"
    [ "$runner" = none ] || ${runner:+$runner} "$program" >/dev/null || fail "the empty bundle exited with $?"
  fi
  rm -rf "$dir"
}
for row in "${table[@]}"; do
  IFS=: read -r cc c_stds cxx cxx_stds runner <<<"$row"
  for std in $c_stds; do run_case "$cc -std=$std bundle" bundle_trip "$cc" "$std" c "$runner"; done
  [ -n "$cxx" ] || continue
  for std in $cxx_stds; do run_case "$cxx -std=$std bundle" bundle_trip "$cxx" "$std" cpp "$runner"; done
done
# A bundle aligned to 256 in a section of its own, with GCC and clang 19.
mkdir "$work/bundle-256"
cp "$work/bundle/list.c" "$work/bundle-256/"
"$embed" bundle www "$work/bundle-256/www.h" "$work/bundle-256/www.c" --directory "$work/tree" --prefix 'www/' \
  --align 256 --section arraysrc_bundle_test || fail "arraysrc-embed bundle --align 256 --section"
aligned_bundle() {  # cc
  "$1" -std=c11 -Wall -Wextra -Werror -pedantic-errors -DALIGNMENT=256 -DSECTION_NAME=arraysrc_bundle_test \
    -I"$work/bundle-256" "$work/bundle-256/list.c" "$work/bundle-256/www.c" -o "$work/bundle-256/list-$1" ||
    fail "the aligned bundle in a section does not build"
  "$work/bundle-256/list-$1" >"$work/bundle-256/back-$1" || fail "the aligned bundle lister exited with $?"
  cmp -s "$work/bundle/expected" "$work/bundle-256/back-$1" || fail "the aligned bundle differs from the tree"
}
for cc in gcc clang-19; do
  command -v "$cc" >/dev/null && run_case "$cc: a bundle aligned to 256 in a section" aligned_bundle "$cc"
done

# Objects written for the target of a template that the target's compiler
# made from an empty source: clang 19 for every target below (and GCC on
# x86-64), each program linked and run (under qemu), every byte checked.
# OBJECT plain and with TEXT, ALIGN 4096 and SECTION, and a bundle.
# target : template flags : runner
targets=("x86_64-linux-gnu:-fcf-protection=full:" "i686-linux-gnu::")
for triple in aarch64-linux-gnu arm-linux-gnueabihf riscv64-linux-gnu s390x-linux-gnu powerpc64le-linux-gnu; do
  arch=${triple%%-*}
  case "$arch" in powerpc64le) arch=ppc64le ;; esac
  flags=""
  [ "$arch" = aarch64 ] && flags="-mbranch-protection=standard"
  [ -d "/usr/$triple/lib" ] && command -v "qemu-$arch-static" >/dev/null &&
    targets+=("$triple:$flags:qemu-$arch-static -L /usr/$triple")
done
# The template the docs give: its table probe says where a table of
# addresses goes, so that a bundle's object holds its table. Without one,
# the table is C in the data source.
printf 'typedef int arraysrc_template;\nstatic const char *const arraysrc_template_table[] __attribute__((used)) = {""};\n' \
  >"$work/template.c"
printf 'typedef int arraysrc_template;\n' >"$work/plain-template.c"

# Pre-compressed copies: every stored copy, written out by the program,
# decompresses to its file's bytes; a file they wouldn't shrink has none;
# the same content gives the same copy, made once into the cache. Stored
# compressed, <name>_read gives back every file's bytes.
cat >"$work/copies.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include "www.h"
static int write_out(const char *name, const unsigned char *bytes, size_t size) {
  FILE *out = fopen(name, "wb");
  return out != NULL && fwrite(bytes, 1, size, out) == size && fclose(out) == 0;
}
/* Writes each stored copy to <index>.gz or <index>.br, and with <name>_read
   the bytes to <index>.bytes; prints index, path and what is stored. */
int main(void) {
  size_t i;
  char name[64];
  for (i = 0; www_files[i].path != NULL; ++i) {
    const struct arraysrc_file *f = &www_files[i];
    printf("%lu %s %s %s %s\n", (unsigned long)i, f->path, f->data ? "data" : "-", f->gzip_data ? "gz" : "-",
           f->br_data ? "br" : "-");
    sprintf(name, "%lu.gz", (unsigned long)i);
    if (f->gzip_data != NULL && !write_out(name, f->gzip_data, f->gzip_size)) return 1;
    sprintf(name, "%lu.br", (unsigned long)i);
    if (f->br_data != NULL && !write_out(name, f->br_data, f->br_size)) return 1;
#ifdef ARRAYSRC_READ_OK
    {
      unsigned char *bytes = (unsigned char *)malloc(f->size + 1);
      sprintf(name, "%lu.bytes", (unsigned long)i);
      if (bytes == NULL || www_read(f, bytes, f->size) != ARRAYSRC_READ_OK || !write_out(name, bytes, f->size)) return 2;
      free(bytes);
    }
#endif
  }
  return 0;
}
C
compressed_copies() {  # how: incbin or template
  local d
  d=$(mktemp -d "$work/copies.XXXXXX")
  mkdir "$d/web"
  seq 1 5000 >"$d/web/text.txt"
  seeded_bytes 20000 30 >"$d/web/random.bin"
  printf 'tiny' >"$d/web/tiny.txt"
  : >"$d/web/empty"
  seq 1 3000 >"$d/web/text.png"  # compressible, but named as a format that is compressed already
  local options=(--incbin-only)
  if [ "$1" = template ]; then
    gcc -c "$work/template.c" -o "$d/template.o"
    options=(--template "$d/template.o" --object "$d/www.o")
  fi
  "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$d/web" --compress gzip --compress br "${options[@]}" ||
    fail "arraysrc-embed --compress"
  local objects=()
  [ "$1" != template ] || objects=("$d/www.o")
  gcc -std=c99 -Wall -Wextra -Werror -I"$d" "$work/copies.c" "$d/www.c" "${objects[@]}" -o "$d/copies" || fail "no build"
  (cd "$d" && ./copies >listed) || fail "exit $?"
  [ "$(cut -d' ' -f2- "$d/listed")" = "$(printf 'empty data - -\nrandom.bin data - -\ntext.png data - -\ntext.txt data gz br\ntiny.txt data - -')" ] ||
    fail "stored: $(cat "$d/listed")"
  gzip -dc "$d/3.gz" | cmp -s - "$d/web/text.txt" || fail "the gzip copy differs"
  brotli -dc "$d/3.br" | cmp -s - "$d/web/text.txt" || fail "the br copy differs"
  # Asked for, a format compressed already is tried too; and the outputs are
  # the same bytes whatever the number of threads.
  local jobs
  for jobs in 1 4; do
    mkdir "$d/jobs-$jobs"
    "$embed" bundle www "$d/jobs-$jobs/www.h" "$d/jobs-$jobs/www.c" --directory "$d/web" --compress gzip \
      --compress br --compress-all --jobs "$jobs" "${options[@]/$d\/www.o/$d/jobs-$jobs/www.o}" ||
      fail "arraysrc-embed --jobs $jobs"
  done
  for output in www.h $(cd "$d/jobs-1" && echo www.c.arraysrc-compressed/*); do
    cmp "$d/jobs-1/$output" "$d/jobs-4/${output}" || fail "$output differs between 1 and 4 threads"
  done
  [ "$1" != template ] || cmp "$d/jobs-1/www.o" "$d/jobs-4/www.o" || fail "the object differs between 1 and 4 threads"
  [ "$(ls "$d/jobs-1/www.c.arraysrc-compressed" | wc -l)" = 10 ] || fail "--compress-all left text.png out"
  # Made once per content, and the same bytes every time.
  local cache="$d/www.c.arraysrc-compressed" before
  before=$(ls -l --time-style=+%s.%N "$cache" | md5sum)
  cp "$cache"/*-"$(stat -c %s "$d/web/text.txt")".gz "$d/first.gz"
  "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$d/web" --compress gzip --compress br "${options[@]}"
  [ "$(ls -l --time-style=+%s.%N "$cache" | md5sum)" = "$before" ] || fail "a copy was made again"
  rm -rf "$cache"
  "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$d/web" --compress gzip "${options[@]}"
  cmp -s "$d/first.gz" "$cache"/*-"$(stat -c %s "$d/web/text.txt")".gz || fail "gzip gave other bytes"
  [ "$(ls "$cache" | wc -l)" = 4 ] || fail "the cache keeps what this run didn't use: $(ls "$cache")"
  # Stored compressed, with brotli copies beside, read back through <name>_read in C89.
  local stored="$d/stored" i=0 path
  mkdir "$stored"
  "$embed" bundle www "$stored/www.h" "$stored/www.c" --directory "$d/web" --store-compressed --compress br \
    "${options[@]/$d\/www.o/$stored/www.o}" || fail "arraysrc-embed --store-compressed"
  [ "$1" != template ] || objects=("$stored/www.o")
  gcc -std=c89 -Wall -Wextra -Werror -pedantic-errors -I"$stored" "$work/copies.c" "$stored/www.c" "${objects[@]}" \
    -o "$stored/app" || fail "no build, stored compressed"
  (cd "$stored" && ./app >listed) || fail "stored compressed: exit $?"
  [ "$(cut -d' ' -f2- "$stored/listed")" = "$(printf 'empty data - -\nrandom.bin data - -\ntext.png data - -\ntext.txt - gz br\ntiny.txt data - -')" ] ||
    fail "stored compressed: $(cat "$stored/listed")"
  for path in $(cut -d' ' -f2 "$stored/listed"); do
    cmp -s "$stored/$i.bytes" "$d/web/$path" || fail "stored compressed: $path read back wrong"
    i=$((i + 1))
  done
  rm -rf "$d"
}
if command -v brotli >/dev/null; then
  for how in incbin template; do run_case "a bundle's compressed copies ($how)" compressed_copies $how; done
fi

# Live bundles: the embedded bundle's listing, then edits, an added and a
# deleted file seen with no rebuild, the folder moved by the environment, and
# a missing folder said once. Under wine, a tree of names Windows can hold.
live_trip() {  # cc lang runner
  local cc=$1 lang=$2 runner=$3 d program flags=(-Wall -Wextra -Werror -pedantic-errors)
  d=$(mktemp -d "$work/live.XXXXXX")
  if [ -n "$runner" ]; then
    mkdir -p "$d/tree/img/deep" && printf 'x' >"$d/tree/one" && : >"$d/tree/empty" && printf 'hidden' >"$d/tree/.env"
    seeded_bytes 70000 1 >"$d/tree/img/big.bin" && printf 'utf-8' >"$d/tree/img/deep/$(printf 'caf\303\251.txt')"
  else
    cp -a "$work/tree" "$d/tree"
  fi
  program="$d/list${runner:+.exe}"
  "$embed" bundle www "$d/www.h" "$d/www.$lang" --directory "$d/tree" --prefix www/ --live --depfile "$d/www.d" ||
    fail "arraysrc-embed --live"
  [ "$(cat "$d/www.d")" = "$d/www.h:" ] || fail "the live depfile names files: $(cat "$d/www.d")"
  case "$lang" in c) flags+=(-std=c99) ;; cpp) flags+=(-std=c++20) ;; esac
  cp "$work/bundle/list.$lang" "$d/"
  "$cc" "${flags[@]}" "$d/list.$lang" "$d/www.$lang" -o "$program" || fail "the live bundle does not build"
  check() {  # tree [environment...]
    env "${@:2}" ${runner:+$runner} "$program" >"$d/back" 2>"$d/err" || fail "the live lister exited with $?"
    if [ -d "$1" ]; then bundle_expected "$1" www/; fi | cmp -s - "$d/back" || fail "the live bundle differs from $1"
  }
  check "$d/tree"
  cp -a "$d/tree" "$d/copy"
  printf 'changed, and longer' >"$d/tree/one"
  printf 'added' >"$d/tree/img/deep/new.txt"
  rm "$d/tree/empty"
  check "$d/tree"
  check "$d/copy" ARRAYSRC_LIVE_WWW="$d/copy"
  check "$d/none" ARRAYSRC_LIVE_WWW="$d/none"
  [ "$(grep -c "" "$d/err")" = 1 ] && grep -F "$d/none" "$d/err" >/dev/null || fail "no one line for a missing folder"
  # No path leaves the folder, with HIDDEN or without; dot names only with it.
  printf 'outside' >"$d/outside.txt" && printf 'hidden' >"$d/tree/.env"
  printf '#include <stdio.h>\n#include "www.h"\nint main(int argc, char **argv) {\n  int i;\n'\
'  for (i = 1; i < argc; ++i) printf("%%d", www_find(argv[i]) != NULL);\n  return 0;\n}\n' >"$d/find.$lang"
  local paths=(www/one www/.env www/../outside.txt www/img/../../outside.txt ../outside.txt www/img/../one
    "www/$d/outside.txt" "www//$d/outside.txt" "www/Z:$d/outside.txt" www/C:/windows/win.ini
    'www/..\outside.txt' 'www/img\..\..\outside.txt' www/ www www/./one www//one)
  for hidden in "" --hidden; do
    "$embed" bundle www "$d/www.h" "$d/www.$lang" --directory "$d/tree" --prefix www/ --live $hidden ||
      fail "arraysrc-embed --live $hidden"
    "$cc" "${flags[@]}" "$d/find.$lang" "$d/www.$lang" -o "$program" || fail "the live finder does not build"
    [ "$(${runner:+$runner} "$program" "${paths[@]}")" = "1$([ -n "$hidden" ] && echo 1 || echo 0)00000000000000" ] ||
      fail "live _find ${hidden:-without --hidden}: $(${runner:+$runner} "$program" "${paths[@]}") for ${paths[*]}"
  done
  rm -rf "$d"
}
# Eight readers while the file is rewritten in place, truncated, and renamed
# over: every version found is whole, never torn. The design promises this
# where no write of a version stops for as long as the readers' settling
# pause (150 ms): a torn read that overlaps such a stall of the writer (the
# machine busy elsewhere) is counted apart, not as a failure.
cat >"$work/live-threads.c" <<'C'
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include "www.h"
#define SETTLING 0.150
static const char *path, *temporary;
static int done;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static double stall_start[600], stall_end[600], torn_start[4096], torn_end[4096];
static int stalls, torn;
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}
static int whole(const struct arraysrc_file *f) {
  size_t i;
  if (f == NULL || f->size != 1000 + 37 * (size_t)f->data[0]) return 0;
  for (i = 0; i < f->size; ++i) if (f->data[i] != f->data[0]) return 0;
  return 1;
}
static void pause_us(long us) { struct timespec t = {0, us * 1000L}; nanosleep(&t, NULL); }
static void *reader(void *unused) {
  (void)unused;
  while (!__atomic_load_n(&done, __ATOMIC_ACQUIRE)) {
    double started = now();
    if (!whole(www_find("v.bin"))) {
      pthread_mutex_lock(&lock);
      if (torn < 4096) torn_start[torn] = started, torn_end[torn++] = now();
      pthread_mutex_unlock(&lock);
    }
    pause_us(1000); /* leaves the writer the processor between its calls */
  }
  return NULL;
}
static void version(int v) {
  unsigned char bytes[1000 + 37 * 199];
  size_t size = 1000 + 37 * (size_t)(v % 200), half = size / 2;
  double started = now();
  int fd;
  memset(bytes, v % 200, size);
  if (v % 3 == 2) {
    fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes, size) != (long)size || close(fd) != 0 || rename(temporary, path) != 0) _exit(3);
  } else {
    fd = open(path, O_WRONLY | O_CREAT | (v % 3 == 0 ? O_TRUNC : 0), 0644);
    if (fd < 0 || write(fd, bytes, half) != (long)half) _exit(3);
    sched_yield();
    if (write(fd, bytes + half, size - half) != (long)(size - half) || ftruncate(fd, (off_t)size) != 0) _exit(3);
    if (close(fd) != 0) _exit(3);
  }
  if (now() - started >= SETTLING / 2) stall_start[stalls] = started, stall_end[stalls++] = now();
}
/* A torn read the design promises nothing for: one whose call overlapped a
   stalled write, give or take the two readings' pause. */
static int excused(int t) {
  int s;
  for (s = 0; s < stalls; ++s) {
    if (torn_start[t] <= stall_end[s] + 2 * SETTLING && torn_end[t] >= stall_start[s]) return 1;
  }
  return 0;
}
int main(int argc, char **argv) {
  pthread_t readers[8];
  int i, unexcused = 0;
  if (argc != 3) return 2;
  path = argv[1];
  temporary = argv[2];
  version(0);
  if (!whole(www_find("v.bin"))) return 4;
  for (i = 0; i < 8; ++i) pthread_create(&readers[i], NULL, reader, NULL);
  for (i = 1; i <= 600; ++i) {
    version(i);
    pause_us(i % 100 == 0 ? 250000 : 1000);
  }
  __atomic_store_n(&done, 1, __ATOMIC_RELEASE);
  for (i = 0; i < 8; ++i) pthread_join(readers[i], NULL);
  for (i = 0; i < torn; ++i) unexcused += !excused(i);
  if (torn > 0) printf("%d torn reads, %d of them beside the writer's %d stalls\n", torn, torn - unexcused, stalls);
  return unexcused > 0 ? 1 : 0;
}
C
live_threads() {
  local d tree status=0
  d=$(mktemp -d "$work/live-threads.XXXXXX")
  # In memory where there is a tmpfs: a write that waits for the disk (while
  # other cases write gigabytes) would stop the writer half-way for longer
  # than readers wait, and they would rightly take what they saw.
  tree=$(mktemp -d /dev/shm/arraysrc-live.XXXXXX 2>/dev/null || mktemp -d "$d/tree.XXXXXX")
  "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$tree" --live || fail "arraysrc-embed --live"
  gcc -std=gnu99 -Wall -Wextra -Werror -pthread -I"$d" "$work/live-threads.c" "$d/www.c" -o "$d/threads" ||
    fail "no build"
  "$d/threads" "$tree/v.bin" "$tree/v.tmp" || status=$?
  rm -rf "$tree" "$d"
  [ "$status" = 0 ] || fail "a reader saw a torn or missing version (exit $status)"
}
run_case "a live bundle: gcc -std=c99" live_trip gcc c ""
run_case "a live bundle: g++ -std=c++20" live_trip g++ cpp ""
for row in "${table[@]}"; do
  IFS=: read -r cc c_stds cxx cxx_stds runner <<<"$row"
  [ "$runner" = wine ] && run_case "a live bundle: $cc under wine" live_trip "$cc" c wine
done
run_case "a live bundle: 8 readers and a writer" live_threads

target_trip() {  # cc what runner flags...: OBJECT or a bundle, built for one target and run
  local cc=$1 what=$2 runner=$3 d
  shift 3
  d=$(mktemp -d "$work/target.XXXXXX")
  local template=$work/template.c
  [ "$what" != table-in-c ] || template=$work/plain-template.c
  "$cc" "$@" -fno-lto -c "$template" -o "$d/template.o" || fail "no template"
  case "$what" in
    plain)
      "$embed" object "$work/distinct.bin" "$d/data.h" data arraysrc_target_data "$d/data.c" \
        --template "$d/template.o" --object "$d/data.o" 2>"$d/said" || fail "arraysrc-embed object"
      "$cc" "$@" -std=c11 -Wall -Wextra -Werror -DSHARED_COPY -I"$d" "$work/main.c" "$work/other.c" "$d/data.c" \
        "$d/data.o" -o "$d/prog" || fail "no build" ;;
    layout)
      "$embed" object "$work/distinct.bin" "$d/data.h" data arraysrc_target_data "$d/data.c" --text --align 4096 \
        --section arraysrc_test --template "$d/template.o" --object "$d/data.o" 2>"$d/said" || fail "arraysrc-embed"
      "$cc" "$@" -std=c11 -Wall -Wextra -Werror -DTEXT -DALIGNMENT=4096 -DIN_SECTION -I"$d" "$work/layout.c" \
        "$d/data.c" "$d/data.o" -o "$d/prog" || fail "no build" ;;
    bundle | table-in-c)
      "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$work/tree" --prefix 'www/' \
        --template "$d/template.o" --object "$d/www.o" 2>"$d/said" || fail "arraysrc-embed bundle"
      "$cc" "$@" -std=c11 -Wall -Wextra -Werror -I"$d" "$work/bundle/list.c" "$d/www.c" "$d/www.o" -o "$d/prog" ||
        fail "no build" ;;
  esac
  [ ! -s "$d/said" ] || { cat "$d/said"; fail "the template was not understood"; }
  if [ -e "$d/data.h.arraysrc-bytes.inc" ] || [ -e "$d/www.c.arraysrc-bytes.inc" ]; then fail "a copy of the bytes"; fi
  ${runner:+$runner} "$d/prog" >"$d/back" || fail "exit $?"
  local expected="$work/distinct.bin"
  [ "$what" = bundle ] || [ "$what" = table-in-c ] && expected="$work/bundle/expected"
  # The object holds the table where the template says where it goes.
  if [ -e "$d/www.c" ] && grep -q 'www_files\[[0-9]* + 1\] = {' "$d/www.c"; then
    [ "$what" = table-in-c ] || fail "the table in C"
  elif [ "$what" = table-in-c ]; then
    fail "no table in C"
  fi
  cmp -s "$expected" "$d/back" || fail "round trip differs"
  rm -rf "$d"
}
# A table and an object from two runs (one stopped half-way) whose files
# have the same sizes but new bytes must not link, and a shared library that
# embeds data, as an object, through .incbin or in a bundle, exports none of it.
# Where the object holds the table, the data source is the same for both runs.
two_runs_and_exports() {  # template
  local d run
  d=$(mktemp -d "$work/two-runs.XXXXXX")
  gcc -fPIC -c "$work/$1" -o "$d/template.o" || fail "no template"
  cp -a "$work/tree" "$d/tree"
  for run in first second; do
    mkdir "$d/$run"
    "$embed" bundle www "$d/$run/www.h" "$d/$run/www.c" --directory "$d/tree" --template "$d/template.o" \
      --object "$d/$run/www.o" || fail "arraysrc-embed bundle ($run run)"
    seeded_bytes 70000 9 >"$d/tree/img/big.bin"
  done
  gcc -I"$d/second" "$work/bundle/list.c" "$d/second/www.c" "$d/second/www.o" -o "$d/same" || fail "one run's files don't link"
  if [ "$1" = template.c ]; then
    cmp -s "$d/first/www.c" "$d/second/www.c" || fail "the data source changed with the files' bytes"
  elif gcc -I"$d/first" "$work/bundle/list.c" "$d/first/www.c" "$d/second/www.o" -o "$d/mixed" 2>/dev/null; then
    fail "the first run's table linked with the second run's object"
  fi
  "$embed" object "$work/distinct.bin" "$d/o.h" o arraysrc_o "$d/o.c" --template "$d/template.o" --object "$d/o.o" &&
    "$embed" object "$work/distinct.bin" "$d/i.h" i arraysrc_i "$d/i.c" --incbin-only || fail "arraysrc-embed object"
  gcc -shared -fPIC -I"$d/first" "$d/first/www.c" "$d/first/www.o" "$d/o.c" "$d/o.o" "$d/i.c" -o "$d/lib.so" ||
    fail "no shared library"
  nm -D --defined-only "$d/lib.so" >"$d/exported"
  grep -E "arraysrc_(o|i)\b|www_arraysrc|_bytes" "$d/exported" && fail "the shared library exports data"
  grep -w www_find "$d/exported" >/dev/null || fail "nm -D saw no function either: $(cat "$d/exported")"
  rm -rf "$d"
}
# The linker keeps a protection only where every object says it has it: the
# objects written here carry the template's note on, and off without it.
protections() {  # triple flags feature
  local d
  d=$(mktemp -d "$work/protect.XXXXXX")
  for with in yes no; do
    local flags=$2
    [ "$with" = yes ] || flags=""
    clang-19 --target="$1" $flags -c "$work/template.c" -o "$d/template.o" &&
      clang-19 --target="$1" $2 -c "$work/template.c" -o "$d/other.o" || fail "no compile"
    "$embed" object "$work/distinct.bin" "$d/data.h" data arraysrc_target_data "$d/data.c" \
      --template "$d/template.o" --object "$d/data.o" || fail "arraysrc-embed"
    ld.lld-19 -r "$d/other.o" "$d/data.o" -o "$d/both.o" || fail "no link"
    if llvm-readelf-19 -n "$d/both.o" | grep "feature:.*$3" >/dev/null; then
      [ "$with" = yes ] || fail "$3 without the template's note"
    else
      [ "$with" = no ] || fail "$3 lost"
    fi
  done
  rm -rf "$d"
}
# Mach-O: linked by ld64.lld with no C library; the section read back.
mach_o_trip() {  # arch
  local d
  d=$(mktemp -d "$work/mach-o.XXXXXX")
  clang-19 --target="$1-apple-macos11" -c "$work/template.c" -o "$d/template.o" || fail "no template"
  "$embed" object "$work/distinct.bin" "$d/data.h" data arraysrc_target_data "$d/data.c" --text --align 64 \
    --template "$d/template.o" --object "$d/data.o" || fail "arraysrc-embed"
  printf '#include "data.h"\nint main(void) { return data[1]; }\n' >"$d/main.c"
  clang-19 --target="$1-apple-macos11" -I"$d" -c "$d/main.c" -o "$d/main.o" &&
    clang-19 --target="$1-apple-macos11" -I"$d" -c "$d/data.c" -o "$d/stub.o" || fail "no compile"
  ld64.lld-19 -arch "$1" -platform_version macos 11.0 11.0 -e _main "$d/main.o" "$d/stub.o" "$d/data.o" \
    -o "$d/prog" || fail "no link"
  llvm-objcopy-19 --dump-section "__TEXT,__const=$d/back" "$d/prog" || fail "no section"
  { cat "$work/distinct.bin"; printf '\000'; } | cmp -s - "$d/back" || fail "the section differs"
  llvm-nm-19 -m "$d/prog" | grep "(__TEXT,__const) non-external (was a private external) arraysrc_target_data" >/dev/null ||
    fail "the symbol is not private"
  llvm-objdump-19 --macho --private-headers "$d/data.o" | grep "platform macos" >/dev/null || fail "no build version"
  # What Mach-O can't take is refused with the tool's message, not the assembler's (or a crash).
  if "$embed" object "$work/one.bin" "$d/l.h" data Lsymbol "$d/l.c" --template "$d/template.o" 2>"$d/said" ||
    ! grep -q "Symbol 'Lsymbol' begins with 'L'" "$d/said"; then fail "a symbol beginning with L was taken"; fi
  "$embed" object "$work/one.bin" "$d/e.h" data symbol "$d/e.c" --section .flash_text || fail "arraysrc-embed"
  for source in "$d/l.c" "$d/e.c"; do
    [ "$source" = "$d/e.c" ] || "$embed" object "$work/one.bin" "$d/l.h" data Lsymbol "$d/l.c" || fail "arraysrc-embed"
    if clang-19 --target="$1-apple-macos11" -c "$source" -o "$d/no.o" 2>"$d/said" ||
      ! grep -q "error: \"arraysrc: " "$d/said"; then cat "$d/said"; fail "$source compiled for Mach-O"; fi
  done
  rm -rf "$d"
}
# A template no writer understands (clang's LTO bitcode): one line says so,
# the data source assembles the bytes, and the template stands as the object.
# Every kind of object a compiler may hand over as a template: the writers'
# own formats get an object; WebAssembly, silently, a data source that
# assembles the bytes; anything else one line saying so, a data source that
# assembles them where the compiler can, and the array text for one that
# can't. Each is compiled, linked and run where its toolchain is here.
fallback() {  # kind
  local d cc=(gcc) runner=() link=() said
  d=$(mktemp -d "$work/fallback.XXXXXX")
  link=("$d/data.o")
  case "$1" in
    elf) gcc -c "$work/template.c" -o "$d/template.o" ;;
    wasm) cc=("$work/wasm/wasm32-wasi-clang") runner=("$work/wasm/wasi-node") link=()
      "${cc[@]}" -c "$work/template.c" -o "$d/template.o" ;;
    bitcode) cc=(clang-19 -flto=thin -fuse-ld=lld)
      "${cc[@]}" -c "$work/template.c" -o "$d/template.o" ;;
    coff) cc=(x86_64-w64-mingw32-gcc-posix) runner=(wine)
      "${cc[@]}" -c "$work/template.c" -o "$d/template.o" ;;
    archive) gcc -c "$work/template.c" -o "$d/t.o" && ar rcs "$d/template.o" "$d/t.o" ;;
    garbage) printf 'no object at all' >"$d/template.o" && link=() ;;
  esac
  "$embed" object "$work/distinct.bin" "$d/data.h" data arraysrc_target_data "$d/data.c" \
    --template "$d/template.o" --object "$d/data.o" 2>"$d/said" || fail "arraysrc-embed"
  said=$(cat "$d/said")
  case "$1" in
    elf | wasm) [ -z "$said" ] || fail "a template understood was said to be not: $said"
      [ ! -e "$d/data.h.arraysrc-array.inc" ] || fail "array text that no compiler reads" ;;
    *) [[ "$said" == *"the data source assembles the bytes with .incbin instead" ]] &&
        [ "$(wc -l <"$d/said")" = 1 ] || fail "not one line saying so: $said"
      [ -e "$d/data.h.arraysrc-array.inc" ] || fail "no array text for a compiler that can't assemble" ;;
  esac
  "${cc[@]}" -std=c99 -Wall -Wextra -Werror -DSHARED_COPY -I"$d" "$work/main.c" "$work/other.c" "$d/data.c" \
    "${link[@]}" -o "$d/prog" || fail "no build"
  [ "$1" != coff ] || mv "$d/prog.exe" "$d/prog"
  "${runner[@]}" "$d/prog" | cmp -s "$work/distinct.bin" - || fail "round trip differs"
  rm -rf "$d"
}
for kind in elf archive garbage; do run_case "a template that is $kind" fallback $kind; done
command -v clang-19 >/dev/null && command -v ld.lld-19 >/dev/null && run_case "a template of LLVM bitcode" fallback bitcode
[ -d "$work/wasm" ] && run_case "a template for WebAssembly" fallback wasm
command -v x86_64-w64-mingw32-gcc-posix >/dev/null && command -v wine >/dev/null &&
  run_case "a template that is COFF" fallback coff
if command -v clang-19 >/dev/null && command -v ld.lld-19 >/dev/null; then
  for row in "${targets[@]}"; do
    IFS=: read -r triple flags runner <<<"$row"
    for what in plain layout bundle; do
      # shellcheck disable=SC2086
      run_case "clang 19 for $triple $flags: $what, in an object written for it" target_trip clang-19 "$what" \
        "$runner" --target="$triple" -fuse-ld=lld $flags
    done
  done
  for what in plain layout bundle table-in-c; do
    run_case "gcc: $what, in an object written for it" target_trip gcc "$what" "" -fcf-protection=full
  done
  run_case "gcc -m32: a bundle with its table in C" target_trip gcc table-in-c "" -m32
  run_case "gcc -flto links the objects" target_trip gcc plain "" -flto
  run_case "gcc: a table and an object from two runs don't link; shared libraries export no data" two_runs_and_exports \
    plain-template.c
  run_case "gcc: a table in the object: one data source for both runs; shared libraries export no data" \
    two_runs_and_exports template.c
  run_case "clang 19 -flto=thin links the objects" target_trip clang-19 bundle "" -flto=thin -fuse-ld=lld
  run_case "x86-64 objects keep IBT and SHSTK" protections x86_64-linux-gnu -fcf-protection=full "IBT, SHSTK"
  run_case "aarch64 objects keep BTI" protections aarch64-linux-gnu -mbranch-protection=standard BTI
  for arch in arm64 x86_64; do run_case "a Mach-O $arch object links and reads back" mach_o_trip "$arch"; done
fi

# MSVC's way, with clang 19 standing in for cl: clang-cl at /W4 /WX without
# GNU inline assembly, so only what cl builds does, linked by lld-link with
# no C library into a program whose exit status says whether every byte, the
# zero, the alignment and the lookups are right; run under wine for x64,
# linked only for x86 and ARM64. OBJECT and bundles link the COFF object
# that arraysrc-embed writes, read back with llvm-readobj.
if command -v clang-19 >/dev/null && command -v lld-link-19 >/dev/null && command -v llvm-readobj >/dev/null; then
  mkdir -p "$work/cl/bin"
  ln -s "$(command -v clang-19)" "$work/cl/bin/clang-cl"
  cl="$work/cl/bin/clang-cl"
  gcc -O2 -x c - -o "$work/cl/fnv" <<'C'
#include <stdio.h>
/* Prints the size and 64-bit FNV-1a hash of each file named, as C initialisers. */
int main(int argc, char **argv) {
  int i, c;
  for (i = 1; i < argc; ++i) {
    FILE *f = fopen(argv[i], "rb");
    unsigned long long hash = 0xcbf29ce484222325ULL, size = 0;
    if (f == NULL) return 1;
    while ((c = getc(f)) != EOF) { hash = (hash ^ (unsigned char)c) * 0x100000001b3ULL; ++size; }
    fclose(f);
    printf("{%lluULL, 0x%016llxULL},\n", size, hash);
  }
  return 0;
}
C
  # No C library: the entry point returns the exit status.
  cat >"$work/cl/expected.h" <<'C'
struct expected_file { unsigned long long size, hash; };
static const struct expected_file expected[] = {
#include "expected.inc"
};
static unsigned long long fnv(const unsigned char *bytes, unsigned long long size) {
  unsigned long long hash = 0xcbf29ce484222325ULL, i;
  for (i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  return hash;
}
#ifdef __cplusplus
extern "C"
#endif
int check(void);
C
  cat >"$work/cl/check.c" <<'C'
#include "data.h"
#include "expected.h"
int check(void) {
  const unsigned char *bytes = data;
  const unsigned long long size = data_SIZE;
  if (size != expected[0].size || fnv(bytes, size) != expected[0].hash) return 2;
#ifdef TEXT
  if (sizeof data != size + 1 || bytes[size] != 0) return 3;
#endif
#ifdef ALIGNMENT
  if ((unsigned long long)(size_t)bytes % ALIGNMENT != 0) return 4;
#endif
  return 0;
}
C
  cat >"$work/cl/check-bundle.c" <<'C'
#include "www.h"
#include "expected.h"
int check(void) {
  unsigned long long i;
  if (sizeof expected / sizeof expected[0] != (unsigned long long)www_COUNT) return 2;
  if (www_files[www_COUNT].path != NULL || www_find("no such file") != NULL) return 3;
  for (i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    const struct arraysrc_file *file = &www_files[i];
    if (file->size != expected[i].size || fnv(file->data, file->size) != expected[i].hash) return 4;
    if (file->data[file->size] != 0 || (unsigned long long)(size_t)file->data % 256 != 0) return 5;
    if (www_find(file->path) != file) return 6;
  }
  return 0;
}
C
  (cd "$work/tree" && find . -mindepth 1 -name '.*' -prune -o \( -type f -o -xtype f \) -printf '%P\n') |
    LC_ALL=C sort | while IFS= read -r path; do "$work/cl/fnv" "$work/tree/$path"; done >"$work/cl/bundle.inc"
  cl_trip() {  # program std arch dir sources-and-objects...: compile, link and (x64) run in a folder of its own
    local kind=$1 std=$2 arch=$3 dir=$4 triple language=/TC out; shift 4
    case "$arch" in x64) triple=x86_64-pc-windows-msvc ;; x86) triple=i686-pc-windows-msvc ;; *) triple=aarch64-pc-windows-msvc ;; esac
    [[ "$std" = *++* ]] && language=/TP
    out=$(mktemp -d "$dir/build.XXXXXX")
    local objects=() source
    for source in "$work/cl/$kind.c" "$@"; do
      case "$source" in
        *.obj) objects+=("$source") ;;
        *)
          # shellcheck disable=SC2086
          "$cl" --target="$triple" /nologo /c /W4 /WX "/std:$std" $language /GS- /Zl /clang:-fno-gnu-inline-asm \
            $cl_defines -I"$dir" -I"$work/cl" "$source" /Fo"$out/$(basename "$source").obj" ||
            fail "no build of $(basename "$source")"
          objects+=("$out/$(basename "$source").obj") ;;
      esac
    done
    lld-link-19 /nologo /nodefaultlib /entry:check /subsystem:console /machine:"$arch" /out:"$out/check.exe" \
      "${objects[@]}" || fail "lld-link: no link"
    if [ "$arch" = x64 ]; then
      wine "$out/check.exe" >/dev/null 2>&1 || fail "check exited with $?"
    fi
    rm -rf "$out"
  }
  # Each folder holds what one generation wrote and the expected.inc its checks include.
  # The oldest and newest of each language; the array mode is what the
  # automatic one builds without #embed.
  cl_std_list="c11 c++14 c++latest"
  for input in empty distinct thirteen; do
    for mode in auto object object-layout object-source; do
      d="$work/cl/$mode-$input"
      mkdir -p "$d"
      "$work/cl/fnv" "$work/$input.bin" >"$d/expected.inc"
      case "$mode" in
        object) "$embed" object "$work/$input.bin" "$d/data.h" data unused "$d/data.obj" --coff x64 ;;
        object-source) "$embed" object "$work/$input.bin" "$d/data.h" data unused "$d/data.c" --text ;;
        object-layout) "$embed" object "$work/$input.bin" "$d/data.h" data unused "$d/data.obj" --coff x64 \
                         --text --align 4096 ;;
        *) "$embed" "$mode" "$work/$input.bin" "$d/data.h" data ;;
      esac || fail "arraysrc-embed $mode $input --coff"
      cl_defines=""
      [ "$mode" = object-layout ] && cl_defines="-DTEXT -DALIGNMENT=4096"
      [ "$mode" = object-source ] && cl_defines="-DTEXT"
      for std in $cl_std_list; do
        extra=()
        case "$mode" in object | object-layout) extra=("$d/data.obj") ;; object-source) extra=("$d/data.c") ;; esac
        run_case "clang-cl /std:$std $mode $input" cl_trip check "$std" x64 "$d" "${extra[@]}"
        if [ "$mode" = auto ]; then
          cl_defines="-DARRAYSRC_NO_EMBED"
          run_case "clang-cl /std:$std $mode $input without #embed" cl_trip check "$std" x64 "$d"
          cl_defines=""
        fi
      done
    done
  done
  # The object files for x86 and ARM64 link; their machines, sections and symbols read back.
  read_back() {  # arch object
    llvm-readobj --file-headers --sections --symbols "$2" >"$2.read" || fail "llvm-readobj"
    case "$1" in x86) machine="IMAGE_FILE_MACHINE_I386 (0x14C)" symbol="_data" ;;
                 *) machine="IMAGE_FILE_MACHINE_ARM64 (0xAA64)" symbol="data" ;; esac
    for want in "Machine: $machine" "Name: .rodata_big" "IMAGE_SCN_ALIGN_64BYTES" "IMAGE_SCN_CNT_INITIALIZED_DATA" \
                "IMAGE_SCN_MEM_READ" "Name: $symbol" "StorageClass: External (0x2)" "RawDataSize: 257" \
                "TimeDateStamp: 1970-01-01 00:00:00 (0x0)"; do
      grep -F "$want" "$2.read" >/dev/null || { cat "$2.read"; fail "the object lacks $want"; }
    done
    if grep -F "IMAGE_SCN_MEM_WRITE" "$2.read" >/dev/null; then fail "the object's section is writable"; fi
  }
  for arch in x86 arm64; do
    d="$work/cl/$arch"
    mkdir -p "$d"
    "$work/cl/fnv" "$work/distinct.bin" >"$d/expected.inc"
    "$embed" object "$work/distinct.bin" "$d/data.h" data unused "$d/data.obj" --coff "$arch" --text --align 64 \
      --section .rodata_big || fail "arraysrc-embed object --coff $arch"
    cl_defines="-DTEXT -DALIGNMENT=64"
    run_case "clang-cl object $arch" cl_trip check c17 "$arch" "$d" "$d/data.obj"
    run_case "the $arch object read back" read_back "$arch" "$d/data.obj"
  done
  # A bundle aligned to 256: its table compiled, its bytes in the COFF object.
  cl_defines=""
  for arch in x64 x86 arm64; do
    d="$work/cl/bundle-$arch"
    mkdir -p "$d"
    cp "$work/cl/bundle.inc" "$d/expected.inc"
    "$embed" bundle www "$d/www.h" "$d/www.c" --directory "$work/tree" --prefix 'www/' --align 256 --coff "$arch" ||
      fail "arraysrc-embed bundle --coff $arch"
    stds="c17"; [ "$arch" = x64 ] && stds=$cl_std_list
    for std in $stds; do
      run_case "clang-cl /std:$std bundle ($arch)" cl_trip check-bundle "$std" "$arch" "$d" "$d/www.c" \
        "$d/www.c.arraysrc-bytes.obj"
    done
  done
fi

# Data just past a gibibyte on x86-64 goes into the large read-only section,
# out of the small code model's way: linked and run, with known bytes at the
# start, the middle and the end of a sparse input.
cat >"$work/large.c" <<'C'
#include <stdio.h>
#include "big.h"
int counter = 5; /* the program's own data, past the bytes */
int main(void) {
  const unsigned long long n = sizeof big;
  printf("%c %c %c %llu %d\n", big[0], big[n / 2], big[n - 1], n, counter);
  return 0;
}
C
large_data() {  # cc
  local cc=$1 d size=$(((1 << 30) + 4096))
  d=$(mktemp -d "$work/large.XXXXXX")
  truncate -s "$size" "$d/big.bin"
  printf 'S' | dd of="$d/big.bin" conv=notrunc status=none
  printf 'M' | dd of="$d/big.bin" bs=1 seek=$((size / 2)) conv=notrunc status=none
  printf 'E' | dd of="$d/big.bin" bs=1 seek=$((size - 1)) conv=notrunc status=none
  "$cc" -c "$work/template.c" -o "$d/template.o" || fail "no template"
  "$embed" object "$d/big.bin" "$d/big.h" big arraysrc_big "$d/big.c" --template "$d/template.o" \
    --object "$d/big.o" || fail "arraysrc-embed object"
  readelf -SW "$d/big.o" | grep -E '\.lrodata\.arraysrc_big .* Al ' >/dev/null || fail "not in the large section"
  [ ! -e "$d/big.h.arraysrc-array.inc" ] || fail "array text that nothing compiles"
  "$cc" -O2 -I"$d" "$work/large.c" "$d/big.c" "$d/big.o" -o "$d/prog" || fail "no link"
  rm "$d/big.o"
  [ "$("$d/prog")" = "S M E $size 5" ] || fail "wrong bytes: $("$d/prog")"
  rm -rf "$d"
}
for cc in gcc clang-19; do run_case "$cc links and runs 1 GiB of data in the large section" large_data "$cc"; done

# Listed files that are no files (a pipe would wait for a writer, /dev/zero
# never ends) are refused; a folder that lists its names but can't be
# entered fails the run, tried as a user other than root.
special_files() {
  local d shared status as_user=()
  d=$(mktemp -d "$work/special.XXXXXX")
  mkfifo "$d/fifo"
  ln -s /dev/zero "$d/zero"
  for name in fifo zero; do
    status=0
    timeout 60 "$embed" bundle w "$d/w.h" "$d/w.c" --base "$d" --file "$d/$name" 2>"$d/said" || status=$?
    [ "$status" = 2 ] && grep -F "is no file (a pipe, a device or a socket): $d/$name" "$d/said" >/dev/null ||
      fail "$name: status $status: $(cat "$d/said")"
  done
  shared=$(mktemp -d)
  chmod 755 "$shared"
  mkdir "$shared/web"
  for i in $(seq 20); do printf x >"$shared/web/f$i"; done
  cp "$embed" "$shared/arraysrc-embed"
  chmod 755 "$shared/arraysrc-embed"
  chmod 0444 "$shared/web"
  [ "$(id -u)" != 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  status=0
  "${as_user[@]}" "$shared/arraysrc-embed" bundle w "$shared/w.h" "$shared/w.c" --directory "$shared/web" \
    2>"$d/said" || status=$?
  chmod 755 "$shared/web"
  rm -rf "$shared"
  [ "$status" = 4 ] && grep -F "can't read source folder: $shared/web" "$d/said" >/dev/null ||
    fail "a folder that can't be entered: status $status: $(cat "$d/said")"
}
run_case "listed pipes and devices are refused; a folder that can't be entered fails" special_files

# .incbin names the copy by its full path: a quote, a backslash and a
# trigraph (C89 turns ??/ into a backslash) in a build folder's name.
odd="$work/we\"ird\\dir??/x"
mkdir -p "$odd"
"$embed" object "$work/distinct.bin" "$odd/data.h" data arraysrc_odd_data "$odd/data.h.arraysrc-data.c"
odd_folder() {  # cc
  local out="$work/odd-$1"
  "$1" -std=c89 -Wall -Wextra -Werror -pedantic-errors -I"$odd" "$work/main.c" "$work/other.c" \
    "$odd/data.h.arraysrc-data.c" -o "$out" || fail "no build from a folder named $odd"
  "$out" >"$out.back" && cmp -s "$work/distinct.bin" "$out.back" || fail "$odd differs"
}
for cc in gcc clang; do run_case "$cc -std=c89 from a folder named $odd" odd_folder "$cc"; done

# Arguments refused with status 1 before anything is written, each named.
refused() {  # expected arguments...
  local expected=$1 status=0
  shift
  mkdir "$work/refused.$case_number" && cd "$work/refused.$case_number" && cp "$work/one.bin" .
  "$embed" "$@" 2>"$log" >/dev/null || status=$?
  [ "$status" = 1 ] && grep -F -- "$expected" "$log" >/dev/null ||
    { cat "$log"; fail "status $status, no '$expected'"; }
  [ ! -e out.h ] && [ ! -e out.c ] || fail "a file was written"
}
# Data larger than the target or the format holds, as sparse files: refused
# on the size alone, before a byte is read.
mkdir "$work/sizes"
truncate -s $(((4 << 30) + 1)) "$work/sizes/past-4g.bin"
truncate -s $(((2 << 30) + 1)) "$work/sizes/past-2g.bin"
for triple in i686-linux-gnu riscv64-linux-gnu aarch64-linux-gnu x86_64-apple-macos11; do
  clang-19 --target="$triple" -c "$work/template.c" -o "$work/sizes/${triple%%-*}.o"
done
while IFS='|' read -r expected arguments; do
  # shellcheck disable=SC2086
  run_case "arraysrc-embed $arguments" refused "$expected" $arguments
done <<'CASES'
4097 MiB of data is more than 1920 MiB, the most a Windows program's image holds|object ../sizes/past-4g.bin out.h d sym out.c --coff x64
2049 MiB of data is 2048 MiB or more, which a 32-bit target's address space can't hold|object ../sizes/past-2g.bin out.h d sym out.c --coff x86
which a 32-bit target's address space can't hold|object ../sizes/past-2g.bin out.h d sym out.c --template ../sizes/i686.o
more than 1920 MiB, the most that this target's code|bundle d out.h out.c --base .. --file ../sizes/past-2g.bin --template ../sizes/riscv64.o
4097 MiB of data is more than 3968 MiB, the most that AArch64 code|object ../sizes/past-4g.bin out.h d sym out.c --template ../sizes/aarch64.o
more than 1920 MiB, the most that x86-64 code|object ../sizes/past-2g.bin out.h d sym out.c --template ../sizes/x86_64.o
DataSource 'out.h' is the header|object one.bin out.h d sym out.h
DataSource './one.bin' is the input|object one.bin out.h d sym ./one.bin
'my-icon' is no C identifier|auto one.bin out.h my-icon
'class' is a C or C++ keyword|auto one.bin out.h class
Symbol 'a.b' is no C identifier|object one.bin out.h d a.b out.c
Usage:|object one.bin out.h d sym
--text does not apply to the array mode|array one.bin out.h d --text
--align '8192' is no power of two from 1 to 4096|object one.bin out.h d sym out.c --align 8192
--section given without a value|auto one.bin out.h d --section
unknown option --fast|auto one.bin out.h d --fast
--bytes 'elsewhere/b' is not beside the header|auto one.bin out.h d --bytes elsewhere/b
CASES
"$embed" --help | grep "Usage: .*auto|array|object" >/dev/null || fail "--help"
[ "$("$embed" --version)" = "arraysrc-embed $(sed -n 's/^project(arraysrc VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")" ] ||
  fail "--version printed $("$embed" --version)"

finish_cases "arraysrc-embed round trips (${#table[@]} compilers)"
