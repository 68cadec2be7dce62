/* The live reader's parts, compiled as C (and, for the standards, as C++)
   and run on their own: the check of a path asked for, the reading of a
   version of a file that changes, and the listing with its reload. */
#if !defined(_WIN32) && !defined(__APPLE__)
#define _POSIX_C_SOURCE 200809L
#endif
#include "sample_live.h"

/* A sample bundle: every file, names beginning with '.' only under
   .well-known (any, where built with SAMPLE_HIDDEN 1), and no *.tmp. */
#ifndef SAMPLE_HIDDEN
#define SAMPLE_HIDDEN 0
#endif
#define SAMPLE_GLOBS static const char *const arraysrc_live_globs[] = {"**", ".well-known/**", NULL};
#define SAMPLE_EXCLUDES static const char *const arraysrc_live_excludes[] = {"**/*.tmp", NULL};
#define SAMPLE_LISTED static const char *const arraysrc_live_listed[] = {NULL};
#define SAMPLE_TYPES static const char *const arraysrc_live_types[] = {"txt", "text/plain", NULL};

#include "sample_live.c"

#ifdef _WIN32
#include <direct.h>
#define make_folder(path) _mkdir(path)
#define remove_folder(path) _rmdir(path)
#else
#define make_folder(path) mkdir(path, 0777)
#define remove_folder(path) rmdir(path)
#endif

static int failures;

/* Counts the failure and carries on rather than stopping, so one run reports every check that
   fails; the text after the colon names the check and the parenthesis names the case. */
static void check(int holds, const char *what, const char *detail) {
  if (!holds) {
    ++failures;
    fprintf(stderr, "FAILED: %s (%s)\n", what, detail);
  }
}

/* Set once by make_temporary_folder, then read by in_folder and by main, which removes it at the
   end. */
static char folder[512];

/* Returns one static buffer, so each call overwrites the last result; a caller keeping the pointer
   sees it change on the next call with a different name. */
static const char *in_folder(const char *relative) {
  static char path[1024];
  /* The folder has at most 400 bytes of TMPDIR plus a 20-byte suffix, or fewer than 512 bytes on
     Windows, so with the short names used here this fits in 1024. */
  sprintf(path, "%s/%s", folder, relative);
  return path;
}

static void write_file(const char *relative, const char *text) {
  FILE *file = fopen(in_folder(relative), "wb");
  /* The && chain stops at a NULL file, so fputs and fclose only run on an open stream. The "wb"
     mode keeps Windows from translating line ends, so the sizes checked later match the bytes
     written. */
  check(file != NULL && fputs(text, file) >= 0 && fclose(file) == 0, "writing a file", relative);
}

static int make_temporary_folder(void) {
#ifdef _WIN32
  char *name = _tempnam(NULL, "arraysrc-live");
  /* _tempnam's result is malloc'd, so it is freed once copied. The length test keeps strcpy within
     folder. */
  if (name == NULL || strlen(name) >= sizeof folder) return 0;
  strcpy(folder, name);
  free(name);
  return _mkdir(folder) == 0;
#else
  const char *base = getenv("TMPDIR");
  /* An unset or empty TMPDIR falls back to /tmp. mkdtemp fills in the six X's in place and creates
     the folder. */
  sprintf(folder, "%.400s/arraysrc-live-XXXXXX", base != NULL && base[0] != '\0' ? base : "/tmp");
  return mkdtemp(folder) != NULL;
#endif
}

static void set_folder_variable(void) {
#ifdef _WIN32
  SetEnvironmentVariableA("ARRAYSRC_LIVE_SAMPLE", folder);
#else
  /* The 1 overwrites any value already in the environment. */
  setenv("ARRAYSRC_LIVE_SAMPLE", folder, 1);
#endif
}

static void check_paths(void) {
  struct case_of_path {
    const char *path;
    int taken;         /* as the sample bundle takes it */
    int taken_hidden;  /* where it walks names that begin with '.' */
  };
  static const struct case_of_path cases[] = {
      {"a.txt", 1, 1},        {"b/c.txt", 1, 1},       {"", 0, 0},          {"/a.txt", 0, 0},
      {"a//b", 0, 0},         {"a/", 0, 0},            {".", 0, 0},         {"./a", 0, 0},
      {"a/./b", 0, 0},        {"..", 0, 0},            {"../a", 0, 0},      {"a/../b", 0, 0},
      {"a/..", 0, 0},         {"...", 0, 1},           {".git/config", 0, 1}, {"a/.hidden", 0, 1},
      {".well-known/k", 1, 1}, {"x.tmp", 0, 0},        {"b/x.tmp", 0, 0},
#ifdef _WIN32
      {"a\\b", 0, 0},        {"..\\a", 0, 0},        {"c:x", 0, 0},       {"c:/x", 0, 0},
#else
      {"a\\b", 1, 1},        {"c:x", 1, 1},
#endif
  };
  static char long_path[8192];
  size_t i;
  /* Picks the column that matches how SAMPLE_HIDDEN built the bundle. For example, ".git/config"
     must be refused at 0 and taken at 1. */
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const int taken = SAMPLE_HIDDEN ? cases[i].taken_hidden : cases[i].taken;
    check(arraysrc_live_walkable(cases[i].path) == taken, "the path check", cases[i].path);
  }
  /* Long paths: 2,000 folders deep, then one that leaves them. */
  for (i = 0; i < 4000; i += 2) memcpy(long_path + i, "a/", 2);
  /* The loop wrote "a/" 2,000 times into bytes 0 to 3999, so the name lands at 4000. The whole
     path is 4005 bytes, within the 8192-byte buffer. */
  strcpy(long_path + 4000, "b.txt");
  check(arraysrc_live_walkable(long_path) == 1, "the path check", "a long path");
  /* The same 2,000 folders, but the last step goes back up, and that alone must make the path
     refused. */
  strcpy(long_path + 4000, "../b.txt");
  check(arraysrc_live_walkable(long_path) == 0, "the path check", "a long path with '..'");
}

static void check_versions(void) {
  unsigned char *raw = NULL;
  const unsigned char *data = NULL;
  struct arraysrc_live_stamp stamp;
  /* path stays right only because every later in_folder call here passes this same name, and so
     rewrites the same text. */
  const char *path = in_folder("changing.bin");
  write_file("changing.bin", "one");
  /* Comparing 4 bytes takes in the byte after "one", so the data must end in a zero byte. */
  check(arraysrc_live_read(path, &raw, &data, &stamp) == 0 && stamp.size == 3 && memcmp(data, "one", 4) == 0,
        "a reading", "its bytes and a zero byte");
  check((size_t)data % arraysrc_live_alignment == 0, "a reading", "aligned");
  /* The same size: only the bytes tell. */
  write_file("changing.bin", "two");
  /* confirm returns 1 when the file changed and 0 when it didn't. Both sizes are 3 here, so only
     the bytes can show the change. */
  check(arraysrc_live_confirm(path, &raw, &data, &stamp) == 1 && memcmp(data, "two", 4) == 0,
        "a second reading of a file that changed", "the new bytes in place");
  check(arraysrc_live_confirm(path, &raw, &data, &stamp) == 0 && memcmp(data, "two", 4) == 0,
        "a second reading of a file that didn't", "the same bytes");
  write_file("changing.bin", "three");
  check(arraysrc_live_confirm(path, &raw, &data, &stamp) == 1 && stamp.size == 5 && memcmp(data, "three", 6) == 0,
        "a second reading of a file that grew", "the new bytes in place");
  /* raw belongs to the caller. Resetting it to NULL lets the next call start with no buffer, and
     lets the gone-file check see that none was handed back. */
  free(raw);
  raw = NULL;
  check(arraysrc_live_version(path, &raw, &data, &stamp) == 0 && stamp.size == 5, "a version", "of a settled file");
  free(raw);
  raw = NULL;
  remove(path);
  /* 2 stands for a file that can't be read, whether missing or, on the next line, a folder. */
  check(arraysrc_live_version(path, &raw, &data, &stamp) == 2 && raw == NULL, "a version", "of a file gone");
  check(arraysrc_live_read(folder, &raw, &data, &stamp) == 2, "a reading", "of a folder");
}

static void check_listing(void) {
  const struct arraysrc_file *found;
  check(make_folder(in_folder("b")) == 0 && make_folder(in_folder(".git")) == 0 &&
            make_folder(in_folder(".well-known")) == 0,
        "making folders", folder);
  write_file("a.txt", "A");
  write_file("b/c.txt", "C");
  write_file(".git/x", "X");
  write_file(".well-known/k", "K");
  write_file("d.tmp", "T");
  set_folder_variable();
  /* The expected three are a.txt, b/c.txt and .well-known/k. .git/x is a hidden name outside
     .well-known, and d.tmp matches the exclusion. The entry after the last has a NULL path. */
  check(sample_count == 3 && sample_files[3].path == NULL, "the listing", "three files");
  /* Returns early so the lines below don't index entries that may not exist. */
  if (sample_count != 3) return;
  /* The order is by bytes: '.' (0x2E) comes before 'a' (0x61), so ".well-known/k" comes first. */
  check(sample_count == 3 && strcmp(sample_files[0].path, ".well-known/k") == 0 &&
            strcmp(sample_files[1].path, "a.txt") == 0 && strcmp(sample_files[2].path, "b/c.txt") == 0,
        "the listing", "sorted by path");
  check(strcmp(sample_files[1].mime, "text/plain") == 0 && strcmp(sample_files[1].etag, "\"af63fc4c860222ec\"") == 0,
        "the listing", "a type by extension and the validator");
  write_file("b/d.txt", "D");
  check(sample_count == 3, "the listing", "kept until the reload");
  sample_reload();
  /* "b/d.txt" sorts after "b/c.txt", so it becomes the fourth entry. */
  check(sample_count == 4 && strcmp(sample_files[3].path, "b/d.txt") == 0, "the listing", "read again after the reload");
  write_file("a.txt", "AA");
  found = sample_find("a.txt");
  /* The lookup sees the new two bytes without a reload, and their zero byte after them. */
  check(found != NULL && found->size == 2 && memcmp(found->data, "AA", 3) == 0, "a lookup", "the file as it is now");
  check(sample_find(".git/x") == NULL && sample_find("d.tmp") == NULL && sample_find("../a.txt") == NULL,
        "a lookup", "of what the walk leaves out");
  check(sample_find("nothing.txt") == NULL && sample_find(NULL) == NULL, "a lookup", "of no file");
  /* Files go first, since removing a folder that still holds anything fails. */
  remove(in_folder("a.txt"));
  remove(in_folder("b/c.txt"));
  remove(in_folder("b/d.txt"));
  remove(in_folder(".git/x"));
  remove(in_folder(".well-known/k"));
  remove(in_folder("d.tmp"));
  remove_folder(in_folder("b"));
  remove_folder(in_folder(".git"));
  remove_folder(in_folder(".well-known"));
}

int main(void) {
  check_paths();
  if (!make_temporary_folder()) {
    fprintf(stderr, "can't make a temporary folder\n");
    return 1;
  }
  check_versions();
  /* The listing's count of three holds only while hidden names are left out. */
  if (!SAMPLE_HIDDEN) check_listing();
  /* This succeeds only once the earlier checks have removed everything they made. */
  remove_folder(folder);
  if (failures == 0) printf("the live reader: every check passed\n");
  return failures == 0 ? 0 : 1;
}
