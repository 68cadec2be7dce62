#!/bin/bash
# Use from Meson: the tool builds and installs with Meson, and a Meson project
# that has this repository as a subproject finds it with find_program, embeds
# a file, and embeds it again when the file changes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$repo/tests/script_support.sh"
# Meson puts a ccache or sccache it finds before a compiler it chooses
# itself, with the user's cache and server: named here, the compilers run
# as they are.
export CC=${CC:-cc} CXX=${CXX:-c++}

# The repository as it is in the working tree, without its builds.
snapshot() { mkdir -p "$1" && tar -C "$repo" --exclude=./.git --exclude=./build -cf - . | tar -C "$1" -xf -; }

step "meson builds and installs the tool and its man page"
snapshot "$work/source"
quiet meson setup "$work/tool-build" "$work/source" --prefix=/usr -Dwerror=true
quiet meson compile -C "$work/tool-build"
quiet meson install -C "$work/tool-build" --destdir "$work/staged"
[ -x "$work/staged/usr/bin/arraysrc" ] || fail "no installed tool"
ls "$work"/staged/usr/share/man/man1/arraysrc.1* >/dev/null || fail "no installed man page"
"$work/staged/usr/bin/arraysrc" "$repo/README.md" "$work/readme.h" readme >/dev/null
cmp "$work/readme.h" <("$work/tool-build/arraysrc" "$repo/README.md" /dev/stdout readme) || fail "outputs differ"

step "the example, with this repository as its subproject"
cp -r "$repo/examples/meson" "$work/example"
snapshot "$work/example/subprojects/arraysrc"
message="$work/example/data/message.txt"
quiet meson setup "$work/example-build" "$work/example"
if grep -q "This will fail in a cross build" "$work/log"; then fail "setup warns of installing build-machine targets"; fi
quiet meson compile -C "$work/example-build"
[ "$("$work/example-build/embed_example")" = "$(size_and_sum "$message")" ] || fail "wrong output"
# The bundle's bytes are in the object written for the compiler's target, not assembled.
nm "$work/example-build/assets.o" | grep " assets_arraysrc_bytes_" >/dev/null || fail "no object of the bundle's bytes"
if [ -e "$work/example-build/assets.c.arraysrc-bytes.inc" ]; then fail "the bundle fell back to .incbin"; fi
meson introspect --installed "$work/example-build" >"$work/installed"
if grep -q "arraysrc" "$work/installed"; then cat "$work/installed"; fail "the subproject installs into its user's project"; fi

for file in message.txt strings/de.txt strings/en.txt; do
  [ "$("$work/example-build/bundle_example" "assets/$file")" = "$(size_and_sum "$work/example/data/$file")" ] ||
    fail "bundle_example: wrong output for $file"
done

step "a changed file is embedded again; a new one is bundled without reconfiguring"
wait_past "$work/example-build"
printf 'A message changed for Meson.\n' >"$message"
quiet meson compile -C "$work/example-build"
[ "$("$work/example-build/embed_example")" = "$(size_and_sum "$message")" ] || fail "stale after change"
[ "$("$work/example-build/bundle_example" assets/message.txt)" = "$(size_and_sum "$message")" ] ||
  fail "bundle_example: stale for message.txt"
# In a build of its own: only the walked folder's change can rerun the rule.
wait_past "$work/example-build"
printf 'Bonjour\n' >"$work/example/data/strings/fr.txt"
quiet meson compile -C "$work/example-build"
[ "$("$work/example-build/bundle_example" assets/strings/fr.txt)" = "$(size_and_sum "$work/example/data/strings/fr.txt")" ] ||
  fail "bundle_example: a new file was not bundled without reconfiguring"

echo "meson build, install and subproject example: all checks passed"
