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

# Runs the tool and writes its peak resident size, in KiB, to the file $1.
peak_of() {
  python3 -c 'import resource, subprocess, sys
status = subprocess.run(sys.argv[2:]).returncode
open(sys.argv[1], "w").write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status)' "$@"
}
peak_of "$work/peak" "$tool" "$work/input" "$work/output" "$name" >"$work/stdout" 2>"$work/stderr" &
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
# The memory is fixed: 2 GiB take no more than a mebibyte does (give or
# take a mebibyte, for an emulator that runs the tool).
head -c 1048576 "$work/input" >"$work/small"
peak_of "$work/small-peak" "$tool" "$work/small" /dev/null "$name" >/dev/null
[ "$(cat "$work/peak")" -le $(($(cat "$work/small-peak") + 1024)) ] ||
  fail "2 GiB of input took $(cat "$work/peak") KiB at its peak, 1 MiB took $(cat "$work/small-peak") KiB"
echo "2^31 + 13 bytes: progress and define lines say $size, $bytes bytes of output, last line right"
