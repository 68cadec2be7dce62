# Shared by the test scripts: sourced after `work` names their scratch folder.

# Every random input comes from this seed, printed with every failure, so
# that a failure can be replayed: ARRAYSRC_TEST_SEED=<seed> tests/<script>.
seed=${ARRAYSRC_TEST_SEED:-20261209}
fail() { echo "FAIL: $* (inputs from ARRAYSRC_TEST_SEED=$seed)" >&2; exit 1; }
step() { echo "--- $*"; }
# Runs a command with its output kept in $log, shown only on failure.
log="$work/log"
quiet() { "$@" >"$log" 2>&1 || { tail -60 "$log"; fail "$*"; }; }

# `count` bytes that depend only on the seed and `stream`: the same on every
# run and machine (MINSTD, exact in awk's doubles).
seeded_bytes() {  # count stream
  LC_ALL=C awk -v n="$1" -v s="$((seed + 7919 * $2))" 'BEGIN {
    s = s % 2147483647; if (s <= 0) s += 2147483646
    for (i = 0; i < n; i++) { s = (s * 48271) % 2147483647; printf "%c", int(s / 8388608) }
  }'
}

# The bytes 0 to 255 once each, in order; checked, since awk in a UTF-8
# locale writes characters, not bytes.
every_byte_value() {
  local made
  made=$(LC_ALL=C awk 'BEGIN { for (i = 0; i < 256; i++) printf "%c", i }' | od -An -v -tx1 | tr -d ' \n')
  [ "$made" = "$(printf '%02x' $(seq 0 255))" ] || fail "awk wrote other bytes than 0 to 255"
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 256; i++) printf "%c", i }'
}

# Writes a script that runs a WebAssembly program under Node's WASI, with no
# folder of the machine open to it, its status the program's.
write_wasi_runner() {  # file
  cat >"$1.mjs" <<'JS'
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
const wasi = new WASI({ version: 'preview1', args: process.argv.slice(2), env: {}, preopens: {} });
const module = await WebAssembly.compile(await readFile(process.argv[2]));
process.exitCode = wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));
JS
  printf '#!/bin/sh\nexec node --no-warnings "%s" "$@"\n' "$1.mjs" >"$1"
  chmod +x "$1"
}

# Waits until the clock has passed the time of every file under the paths
# given, so that a file written next is newer than all of them even where
# file times keep whole seconds.
wait_past() {  # path...
  local newest
  newest=$(find "$@" -printf '%T@\n' | sort -n | tail -n 1)
  while [ "$(date +%s)" -le "${newest%.*}" ]; do sleep 0.1; done
}

# Cases run in the background, as many at a time as there are cores, each
# with its output (and $log) of its own; a failed case is reported with its
# name and its output's end, and the others go on. finish_cases waits for
# them all and fails when any failed.
case_jobs=${ARRAYSRC_TEST_JOBS:-$(nproc)}
case_number=0
run_case() {  # name command...; ARRAYSRC_TEST_ONLY=text runs only the cases whose names hold it
  local name=$1
  shift
  [[ "$name" == *"${ARRAYSRC_TEST_ONLY:-}"* ]] || return 0
  while [ "$(jobs -rp | wc -l)" -ge "$case_jobs" ]; do wait -n || true; done
  case_number=$((case_number + 1))
  (
    log="$work/log.$case_number"
    # Not in a condition, where the shell would ignore -e: the case stops at
    # its first failing command, as the scripts' own lines do.
    (
      set -eE
      trap 'echo "failed at line $LINENO: $BASH_COMMAND" >&2' ERR
      "$@"
      exit 0
    ) >"$work/case.$case_number" 2>&1 &
    local started=$SECONDS
    wait $! || { echo "FAIL: $name"; tail -n 40 "$work/case.$case_number"; } >"$work/failed.$case_number"
    # ARRAYSRC_CASE_TIMES=file collects each case's seconds, to find the slow ones.
    [ -z "${ARRAYSRC_CASE_TIMES:-}" ] || echo "$((SECONDS - started)) $name" >>"$ARRAYSRC_CASE_TIMES"
  ) &
}
finish_cases() {  # what
  wait
  local failed=("$work"/failed.*)
  if [ -e "${failed[0]}" ]; then
    cat "${failed[@]}" >&2
    echo "$1: ${#failed[@]} of $case_number cases failed (inputs from ARRAYSRC_TEST_SEED=$seed)" >&2
    return 1
  fi
  echo "$1: all $case_number cases passed"
}
# What the examples print for a file: its size and the sum of its bytes
# modulo 2^32, computed without the tool.
size_and_sum() {
  local size sum
  size=$(stat -c %s "$1")
  sum=$(od -An -v -tu1 "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%d", s % 4294967296 }')
  printf 'size %s\nsum %s\n' "$size" "$sum"
}

# A tree with every kind of name and content a bundle must carry, dot files
# and folders it must leave out, a link to a file it follows and a link back
# up that it must not walk.
make_bundle_tree() {  # dir
  local d=$1
  mkdir -p "$d/img/deep" "$d/with space" "$d/.git" "$d/.hidden"
  : >"$d/empty"
  printf 'x' >"$d/one"
  every_byte_value >"$d/img/deep/all.bin"
  seeded_bytes 70000 1 >"$d/img/big.bin"
  printf 'quoted' >"$d/with space/a \"quoted\" name"
  printf 'backslash' >"$d/back\\slash"
  printf 'trigraph' >"$d/what??=.txt"
  printf 'utf-8' >"$d/$(printf 'caf\303\251 \342\202\254.txt')"
  printf 'ignored' >"$d/.gitignore"
  printf 'ignored' >"$d/.git/config"
  printf 'ignored' >"$d/.hidden/file"
  ln -s ../one "$d/img/link-to-one"
  ln -s .. "$d/img/deep/up"
}

# What the bundle lister prints for the files of a tree: each file that is no
# dot file, in no dot folder, as its path with the prefix, a zero byte, its
# size and a line feed, then its bytes; sorted by path, bytewise.
bundle_expected() {  # dir prefix
  local path
  (cd "$1" && find . -mindepth 1 -name '.*' -prune -o \( -type f -o -xtype f \) -printf '%P\n') | LC_ALL=C sort |
    while IFS= read -r path; do
      printf '%s\0%s\n' "$2$path" "$(stat -L -c %s "$1/$path")"
      cat "$1/$path"
    done
}

# A C (and C++) program that prints a bundle as bundle_expected does, after
# checking the table's end, each entry's zero byte, alignment, lookup, type,
# and etag (the hash of its bytes, from C99 and C++11), the C++17 and C++20
# views and range-for, and that the table is sorted; it exits with a status
# that says what failed.
write_bundle_lister() {  # file bundle-name
  sed "s/NAME/$2/g" >"$1" <<'C'
#include <stdio.h>
#include <string.h>
#include "NAME.h"
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifndef ALIGNMENT
#define ALIGNMENT 16
#endif
#ifdef SECTION_NAME
#define SECTION_START(name) SECTION_JOIN(__start_, name)
#define SECTION_STOP(name) SECTION_JOIN(__stop_, name)
#define SECTION_JOIN(a, b) a##b
extern const unsigned char SECTION_START(SECTION_NAME)[], SECTION_STOP(SECTION_NAME)[];
#endif
#if (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) || (defined(__cplusplus) && __cplusplus >= 201103L)
static int etag_is_hash(const struct arraysrc_file *f) {
  unsigned long long hash = 14695981039346656037ULL;
  const char *etag = f->etag;
  size_t i;
  int shift;
  for (i = 0; i < f->size; ++i) {
    hash ^= f->data[i];
    hash *= 1099511628211ULL;
  }
  if (*etag++ != '"') return 0;
  for (shift = 60; shift >= 0; shift -= 4) {
    if (*etag++ != "0123456789abcdef"[(hash >> shift) & 15]) return 0;
  }
  return etag[0] == '"' && etag[1] == '\0';
}
#else
static int etag_is_hash(const struct arraysrc_file *f) { return f->etag != NULL; }
#endif
static int before(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) { ++a; ++b; }
  return (unsigned char)*a < (unsigned char)*b;
}
int main(void) {
  size_t i;
  static char absent[4096];
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (NAME_files[NAME_COUNT].path != NULL || NAME_find("no such file") != NULL) return 2;
  for (i = 0; NAME_files[i].path != NULL; ++i) {
    const struct arraysrc_file *f = &NAME_files[i];
    if (NAME_find(f->path) != f) return 3;
    /* No file has these paths, but each may share a slot of the index with one that does. */
    if (strlen(f->path) < sizeof absent - 2) {
      absent[0] = '/';
      strcpy(absent + 1, f->path);
      if (NAME_find(absent) != NULL || NAME_find(absent + 1) != f) return 14;
      strcat(absent, "/");
      if (NAME_find(absent) != NULL || NAME_find(absent + 1) != NULL) return 14;
    }
    if (f->data[f->size] != 0) return 4;
    if ((size_t)f->data % ALIGNMENT != 0) return 5;
#ifdef SECTION_NAME
    if (f->data < SECTION_START(SECTION_NAME) || f->data + f->size >= SECTION_STOP(SECTION_NAME)) return 8;
#endif
    if (i > 0 && !before(NAME_files[i - 1].path, f->path)) return 6;
    if (f->mime == NULL || f->mime[0] == '\0' || !etag_is_hash(f)) return 9;
    if ((f->gzip_data == NULL) != (f->gzip_size == 0) || (f->br_data == NULL) != (f->br_size == 0)) return 10;
#if defined(__cplusplus) && __cplusplus >= 201703L
    if (f->view().size() != f->size || f->view().data() != reinterpret_cast<const char *>(f->data)) return 11;
#endif
#if defined(__cplusplus) && __cplusplus >= 202002L
    if (f->bytes().size() != f->size || static_cast<const void *>(f->bytes().data()) != f->data) return 12;
#endif
    printf("%s%c%lu\n", f->path, 0, (unsigned long)f->size);
    if (fwrite(f->data, 1, f->size, stdout) != f->size) return 1;
  }
#if defined(__cplusplus) && __cplusplus >= 201703L
  {
    size_t listed = 0;
    for (const arraysrc_file &file : NAME_all()) listed += file.path != NULL ? 1 : 0;
    if (listed != NAME_COUNT || NAME_all().size() != NAME_COUNT) return 13;
  }
#endif
  return i == NAME_COUNT ? 0 : 7;
}
C
}
