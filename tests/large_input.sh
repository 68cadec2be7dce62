#!/bin/bash
# An input past 2 GiB (2^31 + 13 bytes, sparse): the size must survive in the
# progress line and the define line, and the output must have exactly the
# expected length and last line. The 14 GB of output is streamed through a
# FIFO into counters rather than stored.
# Usage: tests/large_input.sh TOOL STREAM_SUMMARY
set -euo pipefail
tool=$1 summary=$2
size=$((2147483648 + 13))
name=huge
work=$(mktemp -d "${TMPDIR:-/tmp}/arraysrc-large.XXXXXX")
trap 'rm -rf "$work"' EXIT
truncate -s "$size" "$work/input"
mkfifo "$work/output"

"$tool" "$work/input" "$work/output" "$name" >"$work/stdout" 2>"$work/stderr" &
tool_pid=$!
# One pass over the stream: its first bytes, its last bytes and its length.
bytes=$("$summary" "$work/head" "$work/tail" <"$work/output")
status=0
wait "$tool_pid" || status=$?

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "status $status: $(cat "$work/stderr")"
[ "$(cat "$work/stdout")" = "input file: $work/input, $size bytes
output file: $work/output" ] || fail "progress lines: $(cat "$work/stdout")"
head -n 2 "$work/head" | cmp -s - <(printf '#define %s_SIZE %s\nstatic const unsigned char %s[] = {\n' \
  "$name" "$size" "$name") || fail "header: $(head -n 2 "$work/head")"

expected=$((55 + 2 * ${#name} + ${#size} + 6 * size + 5 * ((size - 1) / 12)))
[ "$bytes" -eq "$expected" ] || fail "output is $bytes bytes, expected $expected"

# The input is all zeros: the last line holds the entries after the last full line.
on_last_line=$(( (size - 1) % 12 ))
last="    "
for _ in $(seq "$on_last_line"); do last+="0x00, "; done
last+="0x00 };"
[ "$(tail -n 1 "$work/tail")" = "$last" ] || fail "last line: $(tail -n 1 "$work/tail")"
echo "2^31 + 13 bytes: progress and define lines say $size, $bytes bytes of output, last line right"
