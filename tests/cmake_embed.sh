#!/bin/bash
# arraysrc_embed in the projects people really have: no recompiles when
# nothing changed, multi-config generators, calls from other folders,
# generated inputs, scopes, exports, refused arguments and cross builds.
# Usage: tests/cmake_embed.sh BUILD_DIR (a configured and built tree of this repository)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$repo/tests/script_support.sh"
mtimes() { find "$1" -name '*.o' -o -name '*.obj' | sort | xargs stat -c '%n %Y.%y'; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix="$work/prefix"

# Keywords and the shapes of their values in seeded combinations, checked
# against what docs/cmake.md promises (ARRAYSRC_COMBINATIONS=100 for a longer run).
# The longest case starts first, so the others run beside it.
run_case "seeded combinations of arraysrc_bundle and arraysrc_embed under three generators" \
  python3 "$repo/tests/cmake_combinations.py" "$prefix" "$work/combinations"
run_case "every CMake, C, C++ and Meson snippet of the docs builds" \
  python3 "$repo/tests/docs_snippets.py" "$repo" "$prefix" "$work/snippets"


# A consumer: prints the size and byte sum of what it embeds.
new_project() {  # dir: a project skeleton with main.c including data.h
  mkdir -p "$1"
  cat >"$1/main.c" <<'C'
#include <stdio.h>
#include "data.h"
int main(void) {
  unsigned long sum = 0, i;
  for (i = 0; i < data_SIZE; ++i) sum += data[i];
  printf("%lu %lu\n", (unsigned long)data_SIZE, sum);
  return 0;
}
C
}
sum_of() { od -An -v -tu1 "$1" | awk -v n="$(stat -c %s "$1")" '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d %d", n, s }'; }
expect_output() {  # program file [argument]: the program prints the file's size and byte sum
  local want
  want=$(sum_of "$2")
  [ "$("$1" ${3:+"$3"})" = "$want" ] || fail "$1 $3 printed $("$1" ${3:+"$3"}), expected $want"
}

touched_and_changed_inputs() {
for generator in Ninja "Unix Makefiles"; do
  p="$work/touch-${generator// /}"
  new_project "$p"
  printf 'first content\n' >"$p/data.bin"
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(touch C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.c)
arraysrc_embed(app data.bin data)
CMAKE
  quiet cmake -S "$p" -B "$p/b" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$p/b"
  before=$(mtimes "$p/b")
  wait_past "$p/b"
  touch "$p/data.bin"
  quiet cmake --build "$p/b"
  [ "$(mtimes "$p/b")" = "$before" ] || fail "$generator: a touched input recompiled"
  if grep -q "input file:" "$log"; then fail "$generator: the build log holds progress lines"; fi
  quiet cmake --build "$p/b"
  if grep -q "Embedding" "$log"; then fail "$generator: the rule ran again after one touch"; fi
  wait_past "$p/b"
  printf 'other content!\n' >"$p/data.bin"
  quiet cmake --build "$p/b"
  [ "$(mtimes "$p/b")" != "$before" ] || fail "$generator: a changed input did not recompile"
  expect_output "$p/b/app" "$p/data.bin"
done
}
run_case "an unchanged input recompiles nothing; a changed one does (Ninja and Makefiles)" touched_and_changed_inputs

multi_config() {
p="$work/multi"
new_project "$p"
mv "$p/main.c" "$p/main.cpp"
mkdir "$p/www" && printf 'multi\n' >"$p/data.bin" && printf 'page' >"$p/www/index.html"
# A C++-only project: arraysrc's own C, enabled in its folder, is none of this one's.
cat >"$p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(multi LANGUAGES CXX)
add_subdirectory("$repo" arraysrc)
add_executable(app main.cpp)
arraysrc_embed(app data.bin data)
arraysrc_embed(app data.bin object_data MODE OBJECT)
arraysrc_bundle(app www DIRECTORY www)
CMAKE
quiet cmake -S "$p" -B "$p/b" -G "Ninja Multi-Config"
quiet cmake --build "$p/b" --config Debug
quiet cmake --build "$p/b" --config Release
before=$(mtimes "$p/b/CMakeFiles/app.dir")
for config in Debug Release Debug Release; do
  quiet cmake --build "$p/b" --config $config
  if grep -q "Building CXX object" "$log"; then fail "switching to $config recompiled"; fi
done
[ "$(mtimes "$p/b/CMakeFiles/app.dir")" = "$before" ] || fail "object files changed on switching"
expect_output "$p/b/Release/app" "$p/data.bin"
}
run_case "Ninja Multi-Config through add_subdirectory into a C++-only project: switching recompiles nothing" multi_config

subfolders_and_generated_inputs() {
p="$work/tree"
new_project "$p"
mkdir -p "$p/assets"
printf 'from the assets folder\n' >"$p/assets/data.bin"
printf 'second\n' >"$p/second.bin"
cat >"$p/helper.c" <<'C'
int main(void) { return 0; }
C
cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(tree C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.c)
add_executable(second main.c)
add_executable(from_command main.c)
add_executable(from_generate main.c)
add_executable(helper helper.c)
add_executable(from_target main.c)
add_subdirectory(assets)
# The same array name in two targets of one folder.
arraysrc_embed(second second.bin data)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made.bin
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/second.bin ${CMAKE_CURRENT_BINARY_DIR}/made.bin
  DEPENDS second.bin)
arraysrc_embed(from_command ${CMAKE_CURRENT_BINARY_DIR}/made.bin data)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated.txt CONTENT "generated at generate time\n")
arraysrc_embed(from_generate ${CMAKE_CURRENT_BINARY_DIR}/generated.txt data)
arraysrc_embed(from_target $<TARGET_FILE:helper> data OUTPUT_VARIABLE header)
if(NOT header MATCHES "/from_target_arraysrc/include/data.h$")
  message(FATAL_ERROR "OUTPUT_VARIABLE gave '${header}'")
endif()
CMAKE
cat >"$p/assets/CMakeLists.txt" <<'CMAKE'
arraysrc_embed(app data.bin data)
CMAKE
for generator in Ninja "Unix Makefiles"; do
  b="$p/b-${generator// /}"
  quiet cmake -S "$p" -B "$b" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$b" -j 2
  expect_output "$b/app" "$p/assets/data.bin"
  expect_output "$b/second" "$p/second.bin"
  expect_output "$b/from_command" "$p/second.bin"
  expect_output "$b/from_generate" "$b/generated.txt"
  expect_output "$b/from_target" "$b/helper"
  wait_past "$b"
  printf 'changed in the subfolder\n' >"$p/assets/data.bin"
  quiet cmake --build "$b"
  expect_output "$b/app" "$p/assets/data.bin"
  printf 'from the assets folder\n' >"$p/assets/data.bin"
done
}
run_case "calls from a subfolder, generated inputs, one name in two targets (Ninja and Makefiles)" subfolders_and_generated_inputs

every_mode() {
p="$work/modes"
new_project "$p"
seeded_bytes 100000 10 >"$p/data.bin"
seeded_bytes 777 11 >"$p/lib.bin"
cat >"$p/other.c" <<'C'
#include "data.h"
const unsigned char* other_copy(void) { return data; }
C
cat >"$p/shared.c" <<'C'
#include <stdio.h>
#include "data.h"
const unsigned char* other_copy(void);
const unsigned char* lib_data(unsigned long* size);
int main(int argc, char** argv) {
  unsigned long size, i, sum = 0;
  const unsigned char* bytes = argc > 1 ? lib_data(&size) : data;
  if (argc == 1) size = data_SIZE;
  if (other_copy() != data || sizeof data != data_SIZE) return 3;
  for (i = 0; i < size; ++i) sum += bytes[i];
  printf("%lu %lu\n", size, sum);
  return 0;
}
C
cat >"$p/lib.c" <<'C'
#include "data.h"
const unsigned char* lib_data(unsigned long* size) { *size = data_SIZE; return data; }
C
cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(modes C)
find_package(arraysrc CONFIG REQUIRED)
foreach(mode AUTO ARRAY OBJECT)
  add_executable(app_${mode} main.c)
  arraysrc_embed(app_${mode} data.bin data MODE ${mode})
endforeach()
foreach(mode AUTO OBJECT)
  add_executable(layout_${mode} main.c)
  arraysrc_embed(layout_${mode} data.bin data MODE ${mode} TEXT ALIGN 4096 SECTION arraysrc_test)
endforeach()
# One name in a static library (built with LTO) and in the program using it.
add_library(lib STATIC lib.c)
set_property(TARGET lib PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
arraysrc_embed(lib lib.bin data MODE OBJECT)
add_executable(shared shared.c other.c)
arraysrc_embed(shared data.bin data MODE object)
target_link_libraries(shared PRIVATE lib)
CMAKE
for generator in Ninja "Unix Makefiles"; do
  b="$p/b-${generator// /}"
  quiet cmake -S "$p" -B "$b" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$b" -j 2
  for mode in AUTO ARRAY OBJECT; do expect_output "$b/app_$mode" "$p/data.bin"; done
  for mode in AUTO OBJECT; do expect_output "$b/layout_$mode" "$p/data.bin"; done
  expect_output "$b/shared" "$p/data.bin"
  expect_output "$b/shared" "$p/lib.bin" lib
  cmp -s "$b/app_ARRAY_arraysrc/include/data.h" <("$prefix/bin/arraysrc" "$p/data.bin" /dev/stdout data) ||
    fail "$generator: MODE ARRAY is not the tool's text"
  # New bytes of the same size change no declaration: OBJECT's two includers stay compiled.
  objects=$(find "$b/CMakeFiles/shared.dir" -name '*.o')
  compiled=$(mtimes "$b/CMakeFiles/shared.dir")
  # The bytes are an object written for the target; the data source, which declares them, stays compiled.
  data_object=$(mtimes "$b/shared_arraysrc")
  [ "$(echo "$objects" | wc -l)" = 3 ] || fail "$generator: expected three objects, found $objects"
  # Written after the wait: mv keeps the file's own time.
  wait_past "$b"
  seeded_bytes "$(stat -c %s "$p/data.bin")" "1${#generator}" >"$work/same-size-${generator// /}.bin"
  mv "$work/same-size-${generator// /}.bin" "$p/data.bin"
  quiet cmake --build "$b"
  [ "$(mtimes "$b/CMakeFiles/shared.dir")" = "$compiled" ] ||
    fail "$generator: new bytes of the same size recompiled a source"
  [ "$(mtimes "$b/shared_arraysrc")" != "$data_object" ] || fail "$generator: new bytes left the data's object"
  expect_output "$b/shared" "$p/data.bin"
  wait_past "$b"
  seeded_bytes 100 13 >>"$p/data.bin"
  quiet cmake --build "$b"
  for mode in AUTO ARRAY OBJECT; do expect_output "$b/app_$mode" "$p/data.bin"; done
  quiet cmake --build "$b"
  if grep -q "Embedding\|Building" "$log"; then fail "$generator: an unchanged input rebuilt something"; fi
done
}
run_case "every MODE round-trips; OBJECT shares one copy, also for one name in two targets and under LTO" every_mode

if command -v clang-19 >/dev/null; then
  clang19_embed() {
  p="$work/clang19"
  new_project "$p"
  cp "$p/main.c" "$p/main.cpp"
  seeded_bytes 50000 14 >"$p/data.bin"
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(clang19 CXX)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.cpp)
arraysrc_embed(app data.bin data)
target_compile_options(app PRIVATE -Wall -Wextra -Werror -pedantic-errors)
add_executable(object main.cpp)
arraysrc_embed(object data.bin data MODE OBJECT)
CMAKE
  quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$p/b"
  expect_output "$p/b/app" "$p/data.bin"
  expect_output "$p/b/object" "$p/data.bin"
  ninja -C "$p/b" -t deps CMakeFiles/app.dir/main.cpp.o | grep "arraysrc-bytes.inc" >/dev/null ||
    fail "clang 19 did not #embed the copy"
  }
  run_case "clang 19 compiles the AUTO header through #embed, and C++-only projects take OBJECT" clang19_embed
fi

# Compiler caches and distributed compilers: a project with OBJECT, OBJECT
# TEXT and a bundle, whose program writes every embedded byte back out.
new_cached_project() {  # dir
  mkdir -p "$1/www/img"
  seeded_bytes 5000 40 >"$1/data.bin"
  seeded_bytes 3000 41 >"$1/www/img/a.bin"
  printf 'hello\n' >"$1/www/b.txt"
  cat >"$1/main.c" <<'C'
#include <stdio.h>
#include "data.h"
#include "text.h"
#include "www.h"
int main(void) {
  const struct arraysrc_file* file;
  if (text[text_SIZE] != 0) return 2;
  fwrite(data, 1, data_SIZE, stdout);
  fwrite(text, 1, text_SIZE, stdout);
  for (file = www_files; file->path != NULL; ++file) fwrite(file->data, 1, file->size, stdout);
  return 0;
}
C
  cat >"$1/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(cached C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.c)
arraysrc_embed(app data.bin data MODE OBJECT)
arraysrc_embed(app data.bin text MODE OBJECT TEXT)
arraysrc_bundle(app www DIRECTORY www)
CMAKE
}
expect_cached() {  # project build what
  cat "$1/data.bin" "$1/data.bin" "$1/www/b.txt" "$1/www/img/a.bin" >"$1/expected"
  "$2/app" | cmp -s "$1/expected" - || fail "$3: the program holds other bytes"
}
# New bytes of the same size, then the old bytes again: exact every time.
same_size_and_back() {  # project build
  cp "$1/data.bin" "$1/data.old" && cp "$1/www/img/a.bin" "$1/a.old"
  expect_cached "$1" "$2" "first build"
  wait_past "$1"
  seeded_bytes 5000 42 >"$1/data.bin" && seeded_bytes 3000 43 >"$1/www/img/a.bin"
  quiet cmake --build "$2"
  expect_cached "$1" "$2" "new bytes of the same size"
  wait_past "$1"
  cp "$1/data.old" "$1/data.bin" && cp "$1/a.old" "$1/www/img/a.bin"
  quiet cmake --build "$2"
  expect_cached "$1" "$2" "the old bytes again"
}
# A port free when asked; another process may take it before a daemon
# binds it, so the daemons below are started again on another when theirs fails.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
start_sccache() {  # an sccache server of this case's own, on SCCACHE_DIR
  for _ in 1 2 3 4 5; do
    SCCACHE_SERVER_PORT=$(free_port)
    sccache --start-server >/dev/null 2>&1 &&
      sccache --show-stats | grep -F "Local disk: \"$SCCACHE_DIR\"" >/dev/null && return 0
  done
  fail "no sccache server of this case's own started"
}
caches() {  # launcher compiler
  local p="$work/cache-$1-$2"
  new_cached_project "$p"
  export CCACHE_DIR="$p/ccache" SCCACHE_DIR="$p/sccache" SCCACHE_SERVER_PORT
  [ "$1" != sccache ] || start_sccache
  quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$2" \
    -DCMAKE_C_COMPILER_LAUNCHER="$1"
  quiet cmake --build "$p/b"
  local status=0
  (same_size_and_back "$p" "$p/b") || status=$?
  [ "$1" != sccache ] || sccache --stop-server >/dev/null 2>&1 || true
  return $status
}
for launcher in ccache sccache; do
  command -v $launcher >/dev/null || continue
  for compiler in gcc clang-19; do
    command -v $compiler >/dev/null && run_case "$launcher with $compiler: same-size bytes and back, exact" \
      caches $launcher $compiler
  done
done
# Two build folders share one ccache: the second takes every compile from it.
shared_ccache() {
  local p="$work/shared-ccache"
  new_cached_project "$p/src"
  export CCACHE_DIR="$p/ccache" CCACHE_BASEDIR="$p"
  for b in one two; do
    [ "$b" = one ] || ccache --zero-stats >/dev/null
    quiet cmake -S "$p/src" -B "$p/$b" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER_LAUNCHER=ccache
    quiet cmake --build "$p/$b"
  done
  expect_cached "$p/src" "$p/two" "the second folder"
  # What compilers and linkers read; the depfile names the build folder, for the build tool alone.
  diff -r "$p/one/app_arraysrc/include" "$p/two/app_arraysrc/include" ||
    fail "the build folders' texts or objects differ"
  ccache --print-stats >"$p/stats"
  awk '$1 == "cache_miss" && $2 != 0 { bad = 1 } $1 ~ /_cache_hit$/ { hits += $2 } END { exit bad || hits < 5 }' \
    "$p/stats" || { cat "$p/stats"; fail "the second folder missed the cache"; }
}
command -v ccache >/dev/null && run_case "two build folders share one ccache: the second only hits" shared_ccache
# distccd on 127.0.0.1 in a mount namespace where a tmpfs hides the build
# tree, as a remote machine can't see it; no compile may fall back to here.
distributed() {  # how: launcher or masquerade
  local p="$work/distcc-$1/tree" state="$work/distcc-$1/state" port daemon
  mkdir -p "$state" && chmod 777 "$state"
  new_cached_project "$p"
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    unshare -m sh -c 'mount -t tmpfs none "$1" && exec distccd --no-detach --daemon --allow 127.0.0.1 \
      --listen 127.0.0.1 --port "$2" --enable-tcp-insecure --user distccd --log-stderr' \
      sh "$p" "$port" 2>"$state/distccd.log" &
    daemon=$!
    # Listening, and still ours: a daemon that found the port taken exits.
    for _ in $(seq 600); do (: >"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; kill -0 $daemon 2>/dev/null || break; sleep 0.1; done
    kill -0 $daemon 2>/dev/null && break
  done
  export DISTCC_HOSTS="127.0.0.1:$port/4" DISTCC_FALLBACK=0 DISTCC_DIR="$state" DISTCC_LOG="$state/distcc.log" \
    DISTCC_VERBOSE=1
  local how=(-DCMAKE_C_COMPILER_LAUNCHER=distcc)
  [ "$1" = launcher ] || how=(-DCMAKE_C_COMPILER=/usr/lib/distcc/gcc)
  local status=0
  (
    quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${how[@]}"
    quiet cmake --build "$p/b"
    same_size_and_back "$p" "$p/b"
    # At least the template, main.c and the three data sources (CMake's own checks may add more).
    sent=$(grep -c "compile .* on 127.0.0.1" "$state/distcc.log") || true
    [ "$sent" -ge 5 ] || fail "$sent compiles were sent"
  ) || status=$?
  kill "$daemon" && wait "$daemon" 2>/dev/null || true
  return $status
}
if command -v distccd >/dev/null && [ "$(id -u)" = 0 ] && id distccd >/dev/null 2>&1; then
  run_case "distcc through CMake's launcher, the build tree hidden from distccd" distributed launcher
  [ -x /usr/lib/distcc/gcc ] &&
    run_case "distcc through its masquerade folder, the build tree hidden from distccd" distributed masquerade
fi

bundles_follow_their_tree() {
for generator in Ninja "Unix Makefiles"; do
  p="$work/bundle-${generator// /}"
  mkdir -p "$p"
  make_bundle_tree "$p/www"
  mkdir -p "$p/dots/.well-known" && printf 'x' >"$p/dots/.well-known/security.txt" && printf 'y' >"$p/dots/.env"
  write_bundle_lister "$p/list.c" www
  write_bundle_lister "$p/picked.cpp" picked
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(bundles C CXX)
find_package(arraysrc CONFIG REQUIRED)
add_executable(lister list.c)
arraysrc_bundle(lister www DIRECTORY www PREFIX www/ MIME_TYPES bin application/x-test)
arraysrc_bundle(lister dotted DIRECTORY dots HIDDEN)
arraysrc_bundle(lister known DIRECTORY dots GLOB ".well-known/**" COMPRESS gzip br COMPRESS_MIN_SAVING 0)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/made.txt
  COMMAND ${CMAKE_COMMAND} -E echo made >${CMAKE_CURRENT_BINARY_DIR}/made.txt)
add_executable(picked picked.cpp)
arraysrc_bundle(picked picked DIRECTORY www GLOB "**/*.bin" "what*" EXCLUDE "img/big.bin"
  FILES ${CMAKE_CURRENT_BINARY_DIR}/made.txt BASE ${CMAKE_CURRENT_BINARY_DIR} OUTPUT_VARIABLE header)
if(NOT header MATCHES "/picked_arraysrc/include/picked.h$")
  message(FATAL_ERROR "OUTPUT_VARIABLE gave '${header}'")
endif()
CMAKE
  b="$p/b"
  check_bundles() {  # what: both programs list their trees exactly
    bundle_expected "$p/www" www/ >"$work/expected"
    "$b/lister" >"$work/listed" || fail "$generator $1: the lister exited with $?"
    cmp -s "$work/expected" "$work/listed" || fail "$generator $1: the bundle differs from the tree"
    rm -rf "$p/picked-expected" && mkdir -p "$p/picked-expected/img/deep"
    cp "$p"/www/img/deep/*.bin "$p/picked-expected/img/deep/" && cp "$p/www/what??=.txt" "$b/made.txt" "$p/picked-expected/"
    bundle_expected "$p/picked-expected" "" >"$work/expected"
    "$b/picked" >"$work/listed" || fail "$generator $1: the picked lister exited with $?"
    cmp -s "$work/expected" "$work/listed" || fail "$generator $1: the picked bundle differs"
  }
  quiet cmake -S "$p" -B "$b" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$b"
  check_bundles "first build"
  # The tables are in the bundles' objects, beside the bytes: their strings one a line.
  local tables="$b"/lister_arraysrc/include
  # (Through a file: grep -q in a pipe may stop its writer early, a failure under pipefail.)
  holds() {  # bundle string
    tr '\0' '\n' <"$tables/$1.h.arraysrc-data.c.arraysrc-bytes.obj" >"$p/strings" && grep -qx "$2" "$p/strings"
  }
  holds www 'application/x-test' || fail "$generator: MIME_TYPES did not reach the table"
  holds dotted '\.env' && holds known '\.well-known/security.txt' && ! holds known '\.env' ||
    fail "$generator: HIDDEN or a GLOB of a dot path"
  # COMPRESS reaches the tool: a gzip and a brotli copy of the one file, made into the rule's cache.
  [ "$(ls "$b"/lister_arraysrc/*.compressed | wc -l)" = 2 ] || fail "$generator: COMPRESS made no copies"
  quiet cmake --build "$b"
  if grep -q "Bundling\|Building" "$log"; then fail "$generator: an unchanged tree rebuilt something"; fi
  before=$(mtimes "$b")
  wait_past "$b"
  touch "$p/www/one" "$p/www/img/deep/all.bin"
  quiet cmake --build "$b"
  [ "$(mtimes "$b")" = "$before" ] || fail "$generator: touched files recompiled"
  wait_past "$b"
  printf 'y' >"$p/www/one"
  quiet cmake --build "$b"
  # The header doesn't change: only the table (its etags) and the bytes' object are made again.
  [ "$(mtimes "$b" | grep -v arraysrc-data)" = "$(echo "$before" | grep -v arraysrc-data)" ] ||
    fail "$generator: a changed byte recompiled more than the table"
  check_bundles "after a change"
  wait_past "$b"
  includer=$(mtimes "$b" | grep "list.c.o")
  printf 'new' >"$p/www/img/deep/new.bin"
  quiet cmake --build "$b"
  check_bundles "after adding a file"
  [ "$(mtimes "$b" | grep "list.c.o")" = "$includer" ] || fail "$generator: an added file recompiled an includer"
  wait_past "$b"
  rm "$p/www/img/deep/new.bin" "$p/www/with space/a \"quoted\" name"
  quiet cmake --build "$b"
  check_bundles "after removing files"
  printf 'dot' >"$p/www/img/.swp"
  quiet cmake --build "$b"
  if grep -q "Building" "$log"; then fail "$generator: a new dot file rebuilt something"; fi
  check_bundles "after adding a dot file"
done
}
run_case "bundles follow their tree: files added, removed, changed and touched (Ninja and Makefiles)" bundles_follow_their_tree

# Past 10,000 files the depfile names none of them (Ninja would read it on
# every run, in time growing faster than its length): the rule runs on every
# build, and the tool's manifest ends an unchanged run after the walk.
many_files() {
for generator in Ninja "Unix Makefiles"; do
  local p="$work/many-${generator// /}" b
  b="$p/b"
  mkdir -p "$p"
  python3 -c 'import os, sys
for i in range(10050):
    os.makedirs(f"{sys.argv[1]}/d{i % 100}", exist_ok=True)
    open(f"{sys.argv[1]}/d{i % 100}/f{i}.txt", "w").write(f"file {i}\n")' "$p/www"
  seeded_bytes $((2 << 20)) 11 >"$p/www/d7/big.bin"  # past the stretch read through between copied pieces
  write_bundle_lister "$p/list.c" www
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(many C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(lister list.c)
arraysrc_bundle(lister www DIRECTORY www)
CMAKE
  expected() {  # the lister's output, worked out apart from it
    python3 -c 'import os, sys
root = sys.argv[1]
paths = sorted((os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs), key=os.fsencode)
out = sys.stdout.buffer
for path in paths:
    data = open(os.path.join(root, path), "rb").read()
    out.write(os.fsencode(path) + b"\0" + str(len(data)).encode() + b"\n" + data)' "$p/www"
  }
  check_many() {  # what
    "$b/lister" >"$p/listed" || fail "$generator $1: the lister exited with $?"
    expected | cmp -s - "$p/listed" || fail "$generator $1: the bundle differs from the tree"
  }
  quiet cmake -S "$p" -B "$b" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$b"
  check_many "first build"
  [ "$(grep -c . "$b/lister_arraysrc/1.d")" -le 5 ] || fail "$generator: the depfile names the files"
  local before
  before=$(mtimes "$b")
  quiet cmake --build "$b"
  [ "$(mtimes "$b")" = "$before" ] || fail "$generator: an unchanged tree recompiled something"
  wait_past "$p"
  # An edit copies the other files' bytes from the last object, where a
  # record says each lies; a file whose size, times or identity changed is read.
  [ -s "$b/lister_arraysrc/1.d.placements" ] || fail "$generator: no record of where the object holds each file"
  printf 'changed\n' >"$p/www/d7/f7.txt"
  printf 'more' >>"$p/www/d7/big.bin"
  quiet cmake --build "$b"
  check_many "after an edit"
  touch -r "$p/www/d8/f8.txt" "$p/time-of-f8"
  printf 'file X\n' >"$p/www/d8/f8.txt"
  touch -r "$p/time-of-f8" "$p/www/d8/f8.txt"
  quiet cmake --build "$b"
  check_many "after an edit of the same size, its time set back"
  printf 'damaged' >"$b/lister_arraysrc/1.d.placements"
  printf 'again\n' >"$p/www/d9/f9.txt"
  quiet cmake --build "$b"
  check_many "after an edit, with the record damaged"
  printf 'added\n' >"$p/www/d3/new.txt"
  quiet cmake --build "$b"
  check_many "after an addition"
  rm "$p/www/d5/f105.txt"
  quiet cmake --build "$b"
  check_many "after a deletion"
done
}
run_case "a bundle of 10,050 files checks its tree itself: nothing rebuilt unchanged; edits, additions, deletions (Ninja and Makefiles)" many_files

# The Make recipe of examples/make: files edited, added and deleted follow.
make_recipe() {
  local p="$work/make"
  cp -r "$repo/examples/make" "$p"
  make_list() { quiet make -C "$p" ARRAYSRC_EMBED="$prefix/bin/arraysrc-embed" && "$p/list" >"$p/listed"; }
  make_list
  grep -qx "css/site.css text/css; charset=utf-8 34" "$p/listed" || fail "the first listing: $(cat "$p/listed")"
  # Each in a build of its own: a deletion's empty rule reruns the step
  # whatever the depfile says of an addition.
  wait_past "$p"
  printf 'more' >"$p/web/added.txt"
  make_list
  [ "$(cut -d' ' -f1 "$p/listed" | tr '\n' ' ')" = "added.txt css/site.css index.html " ] ||
    fail "after an addition: $(cat "$p/listed")"
  wait_past "$p"
  rm "$p/web/css/site.css"
  make_list
  [ "$(cut -d' ' -f1 "$p/listed" | tr '\n' ' ')" = "added.txt index.html " ] || fail "after a deletion: $(cat "$p/listed")"
  quiet make -C "$p" ARRAYSRC_EMBED="$prefix/bin/arraysrc-embed"
  if grep -q "arraysrc-embed\|cc " "$log"; then fail "an unchanged tree ran a command"; fi
}
run_case "the Make recipe for bundles follows files added and deleted" make_recipe

# examples/web: every file served as it is, decoded from the only copy
# stored, or as a stored copy that decompresses to it, with its type; its ETag answered with 304; / is
# index.html and an unknown path 404. Its Debug build is live: an edited, an
# added and a deleted file are served as they are now, with no rebuild. The
# server takes a free port.
web_example() {
  local p="$work/web" port="" pid="" file encoding status=0
  cp -r "$repo/examples/web" "$p"
  quiet cmake -S "$p" -B "$p/b" -G "Ninja Multi-Config" -DCMAKE_PREFIX_PATH="$prefix"
  start_server() {  # config
    quiet cmake --build "$p/b" --config "$1"
    "$p/b/$1/web_server" >"$p/port" 2>"$p/server.log" &
    pid=$!
    for _ in $(seq 600); do port=$(cat "$p/port"); [ -z "$port" ] || break; sleep 0.1; done
    url="http://127.0.0.1:$port"
  }
  start_server Release
  (
    [ "$(curl -s -o /dev/null -w '%{http_code}' "$url/no/such/file")" = 404 ] || fail "no 404"
    curl -s "$url/" | cmp -s - "$p/site/index.html" || fail "/ is not index.html"
    while IFS= read -r file; do
      for encoding in identity gzip br; do
        curl -s -H "Accept-Encoding: $encoding" -D "$p/headers" -o "$p/body" "$url/$file" || fail "no $file"
        case "$(tr -d '\r' <"$p/headers" | sed -n 's/^Content-Encoding: //Ip')" in
          gzip) gzip -dc "$p/body" >"$p/plain" ;;
          br) brotli -dc "$p/body" >"$p/plain" ;;
          *) cp "$p/body" "$p/plain" ;;
        esac
        cmp -s "$p/plain" "$p/site/$file" || fail "$file ($encoding) differs"
      done
      etag=$(tr -d '\r' <"$p/headers" | sed -n 's/^ETag: //Ip')
      [ "$(curl -s -o /dev/null -w '%{http_code}' -H "If-None-Match: $etag" "$url/$file")" = 304 ] ||
        fail "$file: no 304 for its ETag"
    done < <(cd "$p/site" && find . -type f -printf '%P\n')
    # Stored only compressed: sent as it is to a client that takes gzip.
    curl -s -H "Accept-Encoding: gzip" -D "$p/headers" -o /dev/null "$url/index.html"
    grep -qi "^Content-Encoding: gzip" "$p/headers" || fail "index.html's stored gzip was not sent"
    curl -s -H "Accept-Encoding: br" -D "$p/headers" -o /dev/null "$url/css/style.css"
    grep -qi "^Content-Encoding: br" "$p/headers" || fail "the stylesheet's brotli copy was not sent"
    grep -qi "^Content-Type: text/css; charset=utf-8" "$p/headers" || fail "the stylesheet's type"
  ) || status=$?
  kill "$pid" && wait "$pid" 2>/dev/null || true
  [ "$status" = 0 ] || return "$status"
  start_server Debug
  (
    curl -s "$url/css/style.css" | cmp -s - "$p/site/css/style.css" || fail "live: the stylesheet differs"
    printf '\n.edited { color: red; }\n' >>"$p/site/css/style.css"
    printf 'added\n' >"$p/site/js/added.js"
    rm "$p/site/data.json"
    curl -s "$url/css/style.css" | cmp -s - "$p/site/css/style.css" || fail "live: the edit is not served"
    curl -s -D "$p/headers" "$url/js/added.js" | cmp -s - "$p/site/js/added.js" || fail "live: the added file"
    grep -qi "^Content-Type: text/javascript; charset=utf-8" "$p/headers" || fail "live: the added file's type"
    [ "$(curl -s -o /dev/null -w '%{http_code}' "$url/data.json")" = 404 ] || fail "live: a deleted file is served"
    cmake --build "$p/b" --config Debug >"$p/rebuild" 2>&1
    grep -x "ninja: no work to do." "$p/rebuild" >/dev/null || fail "live: the edits reran $(cat "$p/rebuild")"
  ) || status=$?
  kill "$pid" && wait "$pid" 2>/dev/null || true
  return $status
}
if pkg-config --exists cpp-httplib && command -v curl >/dev/null && command -v brotli >/dev/null; then
  run_case "examples/web serves every file with its type, ETag and stored copies" web_example
fi

scopes_and_exports() {
p="$work/scope"
new_project "$p"
printf 'shared by a library\n' >"$p/data.bin"
cat >"$p/lib.c" <<'C'
#include "data.h"
unsigned long lib_size(void) { return data_SIZE; }
C
cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(scope C)
find_package(arraysrc CONFIG REQUIRED)
add_library(lib STATIC lib.c)
arraysrc_embed(lib data.bin data PUBLIC)
add_executable(via_public main.c)
target_link_libraries(via_public PRIVATE lib)
add_library(header_only INTERFACE)
arraysrc_embed(header_only data.bin data)
add_executable(via_interface main.c)
target_link_libraries(via_interface PRIVATE header_only)
add_library(iface INTERFACE)
arraysrc_embed(iface data.bin data INTERFACE)
# An object library hands on only what it compiles: its users link the data's object too.
add_library(objects OBJECT lib.c)
arraysrc_embed(objects data.bin data MODE OBJECT PUBLIC)
add_executable(via_objects main.c)
target_link_libraries(via_objects PRIVATE objects)
install(TARGETS lib header_only EXPORT scope-targets ARCHIVE DESTINATION lib)
install(EXPORT scope-targets DESTINATION lib/cmake/scope)
CMAKE
quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
quiet cmake --build "$p/b"
expect_output "$p/b/via_public" "$p/data.bin"
expect_output "$p/b/via_interface" "$p/data.bin"
expect_output "$p/b/via_objects" "$p/data.bin"
quiet cmake --install "$p/b" --prefix "$p/installed"
if grep -q "$p/b" "$p"/installed/lib/cmake/scope/*.cmake; then fail "a build path was exported"; fi
}
run_case "PUBLIC through static and object libraries, INTERFACE libraries, an exported target" scopes_and_exports

refused_arguments() {
p="$work/refused"
mkdir -p "$p/a_folder"
printf 'x' >"$p/data.bin"
check_refused() {  # expected-message-part arraysrc_embed-arguments...
  local expected=$1; shift
  cat >"$p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(refused NONE)
find_package(arraysrc CONFIG REQUIRED)
add_library(lib INTERFACE)
$*
CMAKE
  rm -rf "$p/b"
  if cmake -S "$p" -B "$p/b" -DCMAKE_PREFIX_PATH="$prefix" >"$log" 2>&1; then
    fail "accepted: $*"
  fi
  tr -s ' \n' ' ' <"$log" >"$work/message"
  grep -qE "arraysrc_(embed|bundle): " "$work/message" && grep -qF "$expected" "$work/message" ||
    { cat "$log"; fail "no '$expected' for: $*"; }
}
check_refused "'logo.png' is no C identifier" 'arraysrc_embed(lib data.bin logo.png)'
check_refused "'my-icon' is no C identifier" 'arraysrc_embed(lib data.bin my-icon)'
check_refused "'3d' is no C identifier" 'arraysrc_embed(lib data.bin 3d)'
check_refused "'int' is a C or C++ keyword" 'arraysrc_embed(lib data.bin int)'
check_refused "'class' is a C or C++ keyword" 'arraysrc_embed(lib data.bin class)'
check_refused "HEADER '../../x.h' does not name a file inside" 'arraysrc_embed(lib data.bin d HEADER ../../x.h)'
check_refused "HEADER 'sub/../../x.h' does not name a file inside" 'arraysrc_embed(lib data.bin d HEADER sub/../../x.h)'
check_refused "HEADER '/abs/x.h' must be a relative path" 'arraysrc_embed(lib data.bin d HEADER /abs/x.h)'
check_refused "HEADER for 'd' is empty" 'arraysrc_embed(lib data.bin d HEADER "")'
check_refused "HEADER '.' does not name a file inside" 'arraysrc_embed(lib data.bin d HEADER .)'
check_refused "HEADER given without a value" 'arraysrc_embed(lib data.bin d HEADER)'
check_refused "OUTPUT_VARIABLE given without a value" 'arraysrc_embed(lib data.bin d OUTPUT_VARIABLE)'
check_refused "unexpected arguments for 'd': OFF" 'arraysrc_embed(lib data.bin d OFF)'
check_refused "give one of PRIVATE, PUBLIC and INTERFACE" 'arraysrc_embed(lib data.bin d PUBLIC INTERFACE)'
check_refused "'lib' is an INTERFACE library" 'arraysrc_embed(lib data.bin d PRIVATE)'
check_refused "is a directory" 'arraysrc_embed(lib a_folder d)'
check_refused "does not exist" 'arraysrc_embed(lib missing.bin d)'
check_refused "target 'nope' does not exist" 'arraysrc_embed(nope data.bin d)'
check_refused "an array name missing, in arraysrc_embed(lib data.bin)" 'arraysrc_embed(lib data.bin)'
check_refused "an input file and an array name missing" 'arraysrc_embed(lib)'
check_refused "TEXT does not apply to MODE ARRAY" 'arraysrc_embed(lib data.bin d MODE ARRAY TEXT)'
check_refused "ALIGN does not apply to MODE ARRAY" 'arraysrc_embed(lib data.bin d MODE ARRAY ALIGN 16)'
check_refused "ALIGN '8192' for 'd' is no power of two" 'arraysrc_embed(lib data.bin d ALIGN 8192)'
check_refused "SECTION '.data-x' for 'd' may hold only" 'arraysrc_embed(lib data.bin d SECTION .data-x)'
check_refused "SECTION given without a value" 'arraysrc_embed(lib data.bin d SECTION)'
check_refused "SECTION 'a b' for 'b' may hold only" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b FILES data.bin SECTION "a b")'
check_refused "DIRECTORY '$p/nowhere' does not exist" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b DIRECTORY nowhere)'
check_refused "'$p/data.bin' is not inside BASE '$p/a_folder'" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b FILES data.bin BASE a_folder)'
check_refused "'b-1' is no C identifier" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b-1 FILES data.bin)'
check_refused "give DIRECTORY or FILES for 'b'" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b)'
check_refused "a bundle adds a source to 'lib'" 'arraysrc_bundle(lib b FILES data.bin)'
check_refused "ALIGN '3' for 'b' is no power of two" 'add_library(code STATIC data.bin)
arraysrc_bundle(code b FILES data.bin ALIGN 3)'
check_refused "MODE 'FAST' for 'd' is none of AUTO, ARRAY and OBJECT" 'arraysrc_embed(lib data.bin d MODE FAST)'
check_refused "MODE OBJECT adds a source to 'lib'" 'arraysrc_embed(lib data.bin d MODE OBJECT)'
check_refused "'d.h' is already embedded into target 'lib'" 'arraysrc_embed(lib data.bin d)
arraysrc_embed(lib data.bin other HEADER d.h)'
}
run_case "refused arguments, each named" refused_arguments

too_old_cmake() {
p="$work/too-old"
mkdir -p "$p"
cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(old NONE)
set(CMAKE_VERSION 3.19.0)  # as an older CMake would report itself
find_package(arraysrc CONFIG)
if(arraysrc_FOUND)
  message(FATAL_ERROR "found by too old a CMake")
endif()
message(STATUS "refused: ${arraysrc_NOT_FOUND_MESSAGE}")
CMAKE
rm -rf "$p/b"
quiet cmake -S "$p" -B "$p/b" -DCMAKE_PREFIX_PATH="$prefix"
grep -q "refused: arraysrc needs CMake 3.20 or newer" "$log" || { cat "$log"; fail "no clear refusal"; }
}
run_case "the package refuses a CMake older than it needs" too_old_cmake

if command -v x86_64-w64-mingw32-gcc-posix >/dev/null; then
  mingw_cross_build() {
  p="$work/cross"
  new_project "$p"
  printf 'cross\n' >"$p/data.bin"
  cat >"$p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(cross C CXX)
add_subdirectory("$repo" arraysrc)
add_executable(app main.c)
arraysrc_embed(app data.bin data)
CMAKE
  toolchain="$repo/cmake/toolchain-mingw-w64.cmake"
  if cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
       -DCMAKE_CROSSCOMPILING_EMULATOR= >"$log" 2>&1; then
    fail "a cross build without a host arraysrc configured"
  fi
  grep -q "ARRAYSRC_EXECUTABLE" "$log" || { cat "$log"; fail "the message does not say what to set"; }
  rm -rf "$p/b"
  quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -DARRAYSRC_EXECUTABLE="$prefix/bin/arraysrc"
  quiet cmake --build "$p/b" --target app
  [ -f "$p/b/app.exe" ] || fail "no app.exe"
  grep -q "data_SIZE 6" "$p/b/app_arraysrc/include/data.h" || fail "header not made by the host tool"

  step "a cross build finds an installed host package outside the target's root"
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(cross C)
find_package(arraysrc CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_executable(app main.c)
arraysrc_embed(app data.bin data)
CMAKE
  rm -rf "$p/b"
  quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_PREFIX_PATH="$prefix"
  quiet cmake --build "$p/b"
  [ -f "$p/b/app.exe" ] || fail "no app.exe"
  }
  run_case "a MinGW-w64 cross build through add_subdirectory needs a host arraysrc" mingw_cross_build
fi

# examples/firmware: a Cortex-M3 program under QEMU's mps2-an385 decodes
# every file of a bundle stored compressed and checks it against its ETag;
# it takes less flash than with the same bundle stored raw.
firmware_example() {
  local p="$work/firmware" store flash=()
  cp -r "$repo/examples/firmware" "$p"
  for store in compressed raw; do
    quiet cmake -S "$p" -B "$p/$store" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$p/toolchain-cortex-m3.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" -DFIRMWARE_STORE="$store"
    quiet cmake --build "$p/$store"
    timeout 300 qemu-system-arm -M mps2-an385 -nographic -semihosting-config enable=on,target=native \
      -kernel "$p/$store/firmware.elf" </dev/null >"$p/$store.out" 2>&1 || fail "$store: qemu's exit $?"
    grep -qx "firmware: 4 of 4 files exact" "$p/$store.out" || fail "$store: $(cat "$p/$store.out")"
    flash+=("$(arm-none-eabi-size "$p/$store/firmware.elf" | awk 'NR == 2 { print $1 + $2 }')")
  done
  [ "$(grep -c "decoded from gzip" "$p/compressed.out")" = 3 ] || fail "not stored compressed: $(cat "$p/compressed.out")"
  [ "${flash[0]}" -lt "${flash[1]}" ] || fail "flash: ${flash[0]} bytes stored compressed, ${flash[1]} raw"
}
if command -v arm-none-eabi-gcc >/dev/null && command -v qemu-system-arm >/dev/null; then
  run_case "examples/firmware decodes its bundle stored compressed on a Cortex-M3 in less flash" firmware_example
fi

# WebAssembly for WASI through cmake/toolchain-wasm32-wasi.cmake: OBJECT
# (plain, TEXT and ALIGN) and bundles assembled by clang, no array text
# compiled; AUTO through #embed; every byte checked under Node's WASI.
if command -v clang-19 >/dev/null && [ -e /usr/include/wasm32-wasi/stdio.h ] && command -v node >/dev/null; then
  wasi_build() {
  p="$work/wasi"
  mkdir -p "$p/www/sub"
  seeded_bytes 70000 41 >"$p/data.bin"
  seeded_bytes 3000 42 >"$p/www/sub/image.png" && printf '<p>wasm</p>' >"$p/www/index.html"
  cat >"$p/main.c" <<'C'
#include <stdio.h>
#include "plain.h"
#include "text.h"
#include "embedded.h"
#include "www.h"
static unsigned long sum(const unsigned char *p, size_t n) { unsigned long s = 0; while (n-- > 0) s += *p++; return s; }
int main(void) {
  const struct arraysrc_file *f;
  printf("%lu %lu\n", (unsigned long)plain_SIZE, sum(plain, plain_SIZE));
  printf("%lu %lu %d %lu\n", (unsigned long)text_SIZE, sum(text, text_SIZE), text[text_SIZE], (unsigned long)text % 4096);
  printf("%lu %lu\n", (unsigned long)embedded_SIZE, sum(embedded, embedded_SIZE));
  for (f = www_files; f->path != NULL; ++f) {
    printf("%s %lu %lu %d %lu\n", f->path, (unsigned long)f->size, sum(f->data, f->size), www_find(f->path) == f,
           (unsigned long)f->data % 16);
  }
  return www_find("missing") == NULL ? 0 : 1;
}
C
  cat >"$p/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(wasi C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.c)
arraysrc_embed(app data.bin plain MODE OBJECT)
arraysrc_embed(app data.bin text MODE OBJECT TEXT ALIGN 4096)
arraysrc_embed(app data.bin embedded)
arraysrc_bundle(app www DIRECTORY www)
CMAKE
  write_wasi_runner "$p/run"
  quiet cmake -S "$p" -B "$p/b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-wasm32-wasi.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=NEVER
  quiet cmake --build "$p/b"
  # AUTO's array text is for compilers without #embed; OBJECT and the bundle have none.
  if find "$p/b" -name '*arraysrc-array.inc' ! -name 'embedded.h.*' | grep . >/dev/null; then
    fail "array text for WebAssembly: $(find "$p/b" -name '*arraysrc-array.inc')"
  fi
  "$p/run" "$p/b/app" >"$p/printed" || fail "the program exited with $?"
  local data
  data=$(sum_of "$p/data.bin")
  printf '%s\n%s 0 0\n%s\n%s\n%s\n' "$data" "$data" "$data" "index.html $(sum_of "$p/www/index.html") 1 0" \
    "sub/image.png $(sum_of "$p/www/sub/image.png") 1 0" | cmp -s - "$p/printed" ||
    fail "the program printed: $(cat "$p/printed")"
  }
  run_case "WebAssembly for WASI: OBJECT, TEXT, ALIGN, AUTO and a bundle, exact under Node" wasi_build
fi

if command -v clang-19 >/dev/null && command -v lld-link-19 >/dev/null && command -v wine >/dev/null; then
  clang_cl() {
  p="$work/clang-cl"
  mkdir -p "$p/bin" "$p/tree/sub"
  ln -s "$(command -v clang-19)" "$p/bin/clang-cl"
  printf 'abc' >"$p/tree/a.txt"
  printf 'defg' >"$p/tree/sub/b.txt"
  seeded_bytes 100000 15 >"$p/data.bin"
  # No C library: the entry point's return value is the exit status.
  cat >"$p/lib.c" <<'C'
#include "data.h"
#include "www.h"
int check(void) {
  const struct arraysrc_file *f = www_find("sub/b.txt");
  unsigned long long sum = 0, i;
  if (f == NULL || f->size != 4 || f->data[0] != 'd' || f->data[4] != 0) return 2;
  if ((unsigned long long)(size_t)f->data % 256 != 0) return 3;
  if (sizeof data != data_SIZE + 1 || data[data_SIZE] != 0 || (unsigned long long)(size_t)data % 64 != 0) return 4;
  for (i = 0; i < data_SIZE; ++i) sum += data[i];
  return sum == EXPECTED_SUM ? 0 : 5;
}
C
  cat >"$p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(cl C)
find_package(arraysrc CONFIG REQUIRED)
add_library(lib STATIC lib.c)
target_compile_options(lib PRIVATE /W4 /WX /GS- /Zl)
target_compile_definitions(lib PRIVATE EXPECTED_SUM=$(sum_of "$p/data.bin" | cut -d' ' -f2)ULL)
arraysrc_embed(lib data.bin data MODE OBJECT TEXT ALIGN 64)
arraysrc_bundle(lib www DIRECTORY tree ALIGN 256)
CMAKE
  for target in x86_64 i686; do
    quiet cmake -S "$p" -B "$p/b-$target" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-clang-cl.cmake" \
      -DARRAYSRC_CL_TARGET=$target-pc-windows-msvc -DCMAKE_C_COMPILER="$p/bin/clang-cl" -DCMAKE_PREFIX_PATH="$prefix"
    quiet cmake --build "$p/b-$target"
    if grep -q "data.h.arraysrc-data.c" "$log"; then fail "$target: OBJECT compiled a data source"; fi
    machine=x64; [ $target = i686 ] && machine=x86
    quiet lld-link-19 /nologo /nodefaultlib /entry:check /subsystem:console /machine:$machine \
      /out:"$p/check-$target.exe" "$p/b-$target/lib.lib"
  done
  wine "$p/check-x86_64.exe" >/dev/null 2>&1 || fail "the clang-cl program exited with $?"
  quiet cmake --build "$p/b-x86_64"
  if grep -q "Embedding\|Bundling\|Building" "$log"; then fail "clang-cl: an unchanged input rebuilt something"; fi
  }
  run_case "MSVC's way, clang-cl standing in for cl: OBJECT and bundles link COFF objects, no assembler" clang_cl
fi

finish_cases "arraysrc_embed in real projects"
