#!/bin/bash
# Use from Bazel: examples/bazel builds against this checkout in Bazel's
# sandbox, embeds a file, embeds it again when it changes, and a bad
# arraysrc_embed call fails at analysis with its message. Debian's Bazel has
# no network: its external repositories point at Debian's packages, and
# rules_cc at a stand-in under tests/bazel/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
example="$work/example"
startup=(--output_user_root="$work/root")
flags=(--symlink_prefix=/
       --override_repository=platforms=/usr/share/bazel/tools/platforms
       --override_repository=rules_java=/usr/share/bazel/rules/java
       --override_repository=rules_cc="$repo/tests/bazel/rules_cc"
       --disk_cache="$work/cache")
cleanup() {
  (cd "$example" 2>/dev/null && bazel "${startup[@]}" shutdown >/dev/null 2>&1) || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$repo/tests/script_support.sh"

# The example, pointed at this checkout; Bazel's outputs stay in $work.
cp -r "$repo/examples/bazel" "$example"
sed -i "s#path = \"../..\"#path = \"$repo\"#" "$example/WORKSPACE"
cd "$example"
message=data/message.txt

programs=(//:embed_example //:embed_example_array //:embed_example_object //:embed_example_layout //:bundle_example)
check_programs() {
  for program in embed_example embed_example_array embed_example_object embed_example_layout; do
    [ "$("$bin/$program")" = "$(size_and_sum "$message")" ] || fail "$program: wrong output"
  done
  local file listing=""
  for file in message.txt $(cd data && find notes -type f | LC_ALL=C sort); do
    listing+="assets/$file $(size_and_sum "data/$file" | awk '{ printf "%s ", $2 }' | sed 's/ $//')"$'\n'
  done
  [ "$("$bin/bundle_example")" = "$listing$(cat "$message")" ] || fail "bundle_example: wrong output"
}

step "the example builds in the sandbox in every mode, with the tools from source, quietly"
quiet bazel "${startup[@]}" build "${flags[@]}" --spawn_strategy=sandboxed "${programs[@]}" @arraysrc//:arraysrc
if grep -q "input file:" "$work/log"; then fail "the tool's progress lines reached Bazel's output"; fi
bin=$(bazel "${startup[@]}" info "${flags[@]}" bazel-bin 2>/dev/null)
check_programs
# Cacheable anywhere: no generated text of "auto" and "array" holds an absolute path.
grep -q '"assets/message.txt", .*"text/plain; charset=utf-8; format=flowed"' "$bin"/assets_arraysrc/*.c ||
  fail "mime_types did not reach the table"
grep -rl "$work\|$repo" "$bin"/message_arraysrc "$bin"/message_array_arraysrc "$bin"/assets_arraysrc &&
  fail "an absolute path was generated"

step "a live bundle reads the workspace's files when it runs"
quiet bazel "${startup[@]}" build "${flags[@]}" --spawn_strategy=sandboxed //:live_bundle_example
[ "$("$bin/live_bundle_example")" = "$("$bin/bundle_example")" ] || fail "the live bundle differs"
printf 'A message changed for Bazel.\n' >"$message"
[ "$("$bin/live_bundle_example" | tail -1)" = "A message changed for Bazel." ] || fail "the live bundle missed an edit"

step "a changed file is embedded again, a new one bundled"
printf 'A new file, the same line again.\n%.0s' $(seq 40) >data/notes/new.txt
quiet bazel "${startup[@]}" build "${flags[@]}" --spawn_strategy=sandboxed "${programs[@]}"
check_programs
# The compressible new file has both copies, the short message neither.
grep -E '"assets/notes/new.txt", .*, [^,]+ \+ [0-9]+, [1-9][0-9]*, [^,]+ \+ [0-9]+, [1-9][0-9]*},' \
  "$bin"/assets_arraysrc/*.c >/dev/null || { grep assets/ "$bin"/assets_arraysrc/*.c; fail "no compressed copies in the table"; }
grep -E '"assets/message.txt", .*, 0, 0, 0, 0},' "$bin"/assets_arraysrc/*.c >/dev/null ||
  fail "a copy that saves nothing was stored"

step "a second workspace at another path takes every action from a shared cache"
# Built again from clean, so that the cache holds every action of this state:
# Bazel skips uploading a compile whose pruned inputs didn't change (a file
# that includes a bundle's header, which new files leave as it was).
quiet bazel "${startup[@]}" clean
quiet bazel "${startup[@]}" build "${flags[@]}" --spawn_strategy=sandboxed "${programs[@]}"
cp -r "$example" "$work/elsewhere"
(cd "$work/elsewhere" &&
  bazel --output_user_root="$work/root2" build "${flags[@]}" --spawn_strategy=sandboxed \
    "${programs[@]}" >"$work/log" 2>&1 && bazel --output_user_root="$work/root2" shutdown >/dev/null 2>&1) ||
  { tail -20 "$work/log"; fail "the second workspace does not build"; }
grep "processes:" "$work/log" | grep -E "sandbox|local|worker" >/dev/null &&
  { grep "processes:" "$work/log"; fail "the second workspace ran actions the cache had"; }

step "bad calls fail at analysis with their message"
mkdir -p bad
check_refused() {  # expected-message arguments
  cat >bad/BUILD.bazel <<BUILD
load("@arraysrc//bazel:defs.bzl", "arraysrc_embed")
arraysrc_embed(name = "bad", src = "//:data/message.txt", $2)
BUILD
  if bazel "${startup[@]}" build "${flags[@]}" //bad:bad >"$work/log" 2>&1; then
    fail "accepted: $2"
  fi
  grep -qF "arraysrc_embed: $1" "$work/log" || { tail -20 "$work/log"; fail "no '$1' for: $2"; }
}
echo 'exports_files(["data/message.txt"])' >>BUILD.bazel
check_refused "'my-icon' is no C identifier" 'array_name = "my-icon"'
check_refused "'3d' is no C identifier" 'array_name = "3d"'
check_refused "'int' is a C or C++ keyword" 'array_name = "int"'
check_refused "header '../x.h' leaves the package" 'array_name = "d", header = "../x.h"'
check_refused "header '/abs/x.h' must be a relative path" 'array_name = "d", header = "/abs/x.h"'
check_refused "header is empty" 'array_name = "d", header = ""'
check_refused "mode 'fast' for 'd' is none of" 'array_name = "d", mode = "fast"'
check_refused "text, align and section do not apply to mode" 'array_name = "d", mode = "array", text = True'
check_refused "align 3 for 'd' is no power of two" 'array_name = "d", align = 3'
check_refused "section 'a b' for 'd' may hold only" 'array_name = "d", section = "a b"'

echo "bazel example, regeneration and analysis-time checks: all passed"
