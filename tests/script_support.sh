# Shared by the test scripts: sourced after `work` names their scratch folder.
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }
# Runs a command with its output kept in $work/log, shown only on failure.
quiet() { "$@" >"$work/log" 2>&1 || { tail -60 "$work/log"; fail "$*"; }; }
# What the examples print for a file: its size and the sum of its bytes
# modulo 2^32, computed without the tool.
size_and_sum() {
  local size sum
  size=$(stat -c %s "$1")
  sum=$(od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d", s % 4294967296 }')
  printf 'size %s\nsum %s\n' "$size" "$sum"
}
