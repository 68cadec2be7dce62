#!/bin/bash
# Use from a build: the CMake package, arraysrc_embed, install, the Debian
# package and the man page, checked the way a consumer would meet them.
# Usage: tests/cmake_package.sh BUILD_DIR (a configured and built tree of this repository)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$repo/tests/script_support.sh"

# What the example must print for a file, computed without the tool.
expected_for() { printf '%s\nsize seen from C %s\n' "$(size_and_sum "$1")" "$(stat -c %s "$1")"; }

step "install"
quiet cmake --install "$build" --prefix "$work/prefix"
for f in bin/arraysrc share/man/man1/arraysrc.1.gz share/doc/arraysrc/copyright \
         share/doc/arraysrc/changelog.gz lib/cmake/arraysrc/arraysrc-config.cmake \
         lib/cmake/arraysrc/arraysrc-config-version.cmake lib/cmake/arraysrc/arraysrc_embed.cmake \
         lib/cmake/arraysrc/arraysrc_contract.def; do
  [ -e "$work/prefix/$f" ] || fail "install lacks $f"
done

# FetchContent takes what is committed on main; a clone of the working tree
# stands in for it, so that uncommitted changes are tested too. The same
# snapshot is the source tree the example adds, so that the test may touch it.
git init -q -b main "$work/fetched"
tar -C "$repo" --exclude=./.git --exclude=./build -cf - . | tar -C "$work/fetched" -xf -
git -C "$work/fetched" add -A
git -C "$work/fetched" -c user.name=test -c user.email=test@localhost commit -qm snapshot

# The example against the installed, the source and the fetched tool, each
# in a copy of its own so that its embedded file can be edited; then a
# changed input is embedded again, an unchanged one is not, and a changed
# tool embeds again.
example() {  # mode
  local mode=$1 bin="$work/build-$1" example="$work/example-$1" tool
  cp -r "$repo/examples/embed" "$example"
  local message="$example/data/message.txt"
  case $mode in
    installed) quiet cmake -S "$example" -B "$bin" -DCMAKE_PREFIX_PATH="$work/prefix"
               tool="$work/prefix/bin/arraysrc-embed" ;;
    source) quiet cmake -S "$example" -B "$bin" -DARRAYSRC_SOURCE_DIR="$work/fetched"
            tool="$work/fetched/src/embed/main.cpp" ;;
    fetched) quiet cmake -S "$example" -B "$bin" -DARRAYSRC_GIT_REPOSITORY="file://$work/fetched" ;;
  esac
  quiet cmake --build "$bin"
  [ "$("$bin/embed_example")" = "$(expected_for "$message")" ] || fail "wrong output"
  local header="$bin/embed_example_arraysrc/include/gen/message_data.h"
  [ -f "$bin/embed_example_arraysrc/include/message.h" ] || fail "no default-named header"

  wait_past "$bin"
  printf 'A different message, %s.\n' "$mode" >"$message"
  quiet cmake --build "$bin"
  [ "$("$bin/embed_example")" = "$(expected_for "$message")" ] || fail "stale after change"
  local stamp
  stamp=$(stat -c %Y.%y "$header")
  wait_past "$header"
  quiet cmake --build "$bin"
  if grep -q "Embedding" "$log"; then fail "the tool ran again with nothing changed"; fi
  [ "$(stat -c %Y.%y "$header")" = "$stamp" ] || fail "header rewritten with nothing changed"

  # A reinstalled or rebuilt tool embeds again.
  [ -n "${tool:-}" ] || return 0
  wait_past "$bin" "$tool"
  touch "$tool"
  quiet cmake --build "$bin"
  grep -q "Embedding" "$log" || fail "the header was not regenerated after the tool changed"
}
for mode in installed source fetched; do run_case "the example against the $mode tool" example "$mode"; done

configure_errors() {
  mkdir -p "$work/broken"
  cat >"$work/broken/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(broken LANGUAGES C)
find_package(arraysrc CONFIG REQUIRED)
add_executable(app main.c)
file(WRITE \${CMAKE_CURRENT_BINARY_DIR}/main.c "int main(void) { return 0; }\n")
target_sources(app PRIVATE \${CMAKE_CURRENT_BINARY_DIR}/main.c)
if(CASE STREQUAL "input")
  arraysrc_embed(app no_such_file.bin data)
else()
  arraysrc_embed(no_such_target CMakeLists.txt data)
endif()
CMAKE
  for case in input target; do
    if cmake -S "$work/broken" -B "$work/broken-$case" -DCASE=$case -DCMAKE_PREFIX_PATH="$work/prefix" >"$log" 2>&1; then
      fail "configure succeeded with a missing $case"
    fi
  done
  grep -q "no_such_target" "$log" || fail "message does not name the missing target"
  if cmake -S "$work/broken" -B "$work/broken-input2" -DCASE=input -DCMAKE_PREFIX_PATH="$work/prefix" >"$log" 2>&1; then
    fail "configure succeeded with a missing input"
  fi
  grep -q "no_such_file.bin" "$log" || fail "message does not name the missing input"
}
run_case "configure errors name what is missing" configure_errors

debian_package() {
  (cd "$work" && quiet cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb")
  local deb
  deb=$(ls "$work"/deb/arraysrc_*.deb)
  dpkg-deb -c "$deb" >"$work/contents"
  for f in ./usr/bin/arraysrc ./usr/share/man/man1/arraysrc.1.gz ./usr/lib/cmake/arraysrc/arraysrc-config.cmake \
           ./usr/lib/cmake/arraysrc/arraysrc_embed.cmake ./usr/lib/cmake/arraysrc/arraysrc-targets.cmake \
           ./usr/lib/cmake/arraysrc/arraysrc_contract.def; do
    grep -q " $f\$" "$work/contents" || { cat "$work/contents"; fail "package lacks $f"; }
  done
  for field in Package Version Maintainer Description Depends; do
    dpkg-deb -f "$deb" "$field" | grep . >/dev/null || fail "package has no $field"
  done
  # Run as root in CI, which lintian only frowns upon.
  lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian"; }
  if grep -v "running with root privileges" "$work/lintian" | grep . >/dev/null; then
    cat "$work/lintian"
    fail "lintian has remarks"
  fi
}
run_case "Debian package, and lintian" debian_package

reproducible() {  # two builds in two folders give the same bytes
  for n in 1 2; do
    quiet cmake -S "$repo" -B "$work/repro$n" -DCMAKE_BUILD_TYPE=Release -DARRAYSRC_BUILD_TESTS=OFF
    quiet cmake --build "$work/repro$n"
    (cd "$work/repro$n" && SOURCE_DATE_EPOCH=1765152000 quiet cpack -G DEB -B "$work/repro$n/deb")
  done
  cmp "$work"/repro1/deb/arraysrc_*.deb "$work"/repro2/deb/arraysrc_*.deb || fail "the two packages differ"
}
run_case "Debian package is reproducible: two builds in two folders give the same bytes" reproducible

man_page() {
  local warnings
  warnings=$(MANWIDTH=80 man --warnings -l "$repo/docs/arraysrc.1" "$repo/docs/arraysrc-embed.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man page warnings: $warnings"
}
run_case "man pages render without warnings" man_page

finish_cases "cmake package, install, example, Debian package and man page"
