#include "embed/live_source.h"

#include "embed/bundle_text.h"
#include "embed/c_names.h"
#include "embed/embed_text.h"

namespace arraysrc::embed {
namespace {

// The reader, the same in every live bundle: each data source has its own
// copy, all of it static, so two bundles in one program share nothing. It
// needs the C library and the platform's file calls alone.
constexpr const char* live_reader = R"live(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

/* The first `length` bytes of `text` in a string of their own, or NULL. */
static char *arraysrc_live_copy(const char *text, size_t length) {
  char *copy = (char *)malloc(length + 1);
  if (copy == NULL) return NULL;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

static char *arraysrc_live_join(const char *a, const char *b, const char *c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char *joined = (char *)malloc(la + lb + lc + 1);
  if (joined == NULL) return NULL;
  memcpy(joined, a, la);
  memcpy(joined + la, b, lb);
  memcpy(joined + la + lb, c, lc + 1);
  return joined;
}

/* What a file was when it was looked at: a file that changed has another. */
struct arraysrc_live_stamp {
  int kind; /* 0: nothing, 1: a file, 2: a folder, 3: something else */
  unsigned long long size;
  long long written; /* when its bytes last changed */
  long long changed; /* when it or its bytes last changed */
  unsigned long long device;
  unsigned long long node;
};

#ifdef _WIN32
typedef HANDLE arraysrc_live_handle;
static SRWLOCK arraysrc_live_guard = SRWLOCK_INIT;
static void arraysrc_live_lock(void) { AcquireSRWLockExclusive(&arraysrc_live_guard); }
static void arraysrc_live_unlock(void) { ReleaseSRWLockExclusive(&arraysrc_live_guard); }
static void arraysrc_live_pause(unsigned ms) { Sleep(ms); }
static long long arraysrc_live_ticks(FILETIME time) {
  return (long long)(((unsigned long long)time.dwHighDateTime << 32) | time.dwLowDateTime);
}
static wchar_t *arraysrc_live_wide(const char *text) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, NULL, 0);
  wchar_t *wide = length > 0 ? (wchar_t *)malloc((size_t)length * sizeof(wchar_t)) : NULL;
  if (wide != NULL && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, length) != length) {
    free(wide);
    wide = NULL;
  }
  return wide;
}
static char *arraysrc_live_narrow(const wchar_t *wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, NULL, 0, NULL, NULL);
  char *text = length > 0 ? (char *)malloc((size_t)length) : NULL;
  if (text != NULL && WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, length, NULL, NULL) != length) {
    free(text);
    text = NULL;
  }
  return text;
}
static char *arraysrc_live_variable(const char *name) {
  wchar_t *wide_name = arraysrc_live_wide(name);
  wchar_t value[32768];
  DWORD length = wide_name != NULL ? GetEnvironmentVariableW(wide_name, value, 32768) : 0;
  free(wide_name);
  return length > 0 && length < 32768 ? arraysrc_live_narrow(value) : NULL;
}
static int arraysrc_live_open(const char *path, arraysrc_live_handle *handle) {
  wchar_t *wide = arraysrc_live_wide(path);
  *handle = wide == NULL ? INVALID_HANDLE_VALUE
                         : CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
  free(wide);
  return *handle != INVALID_HANDLE_VALUE;
}
static void arraysrc_live_close(arraysrc_live_handle handle) { CloseHandle(handle); }
static int arraysrc_live_info(arraysrc_live_handle handle, struct arraysrc_live_stamp *stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return 0;
  stamp->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 2 : 1;
  stamp->size = ((unsigned long long)info.nFileSizeHigh << 32) | info.nFileSizeLow;
  stamp->written = stamp->changed = arraysrc_live_ticks(info.ftLastWriteTime);
  stamp->device = info.dwVolumeSerialNumber;
  stamp->node = ((unsigned long long)info.nFileIndexHigh << 32) | info.nFileIndexLow;
  return 1;
}
static long long arraysrc_live_read_some(arraysrc_live_handle handle, unsigned char *bytes, size_t count) {
  DWORD got = 0;
  if (!ReadFile(handle, bytes, count > 0x40000000u ? 0x40000000u : (DWORD)count, &got, NULL)) return -1;
  return (long long)got;
}
static int arraysrc_live_status(const char *path, struct arraysrc_live_stamp *stamp) {
  arraysrc_live_handle handle;
  int known;
  memset(stamp, 0, sizeof *stamp);
  if (!arraysrc_live_open(path, &handle)) return 0;
  known = arraysrc_live_info(handle, stamp);
  arraysrc_live_close(handle);
  return known;
}
/* Pushes every name in `folder` but . and .. onto `names`; 0 where it can't be read. */
static int arraysrc_live_push(char ***names, size_t *count, size_t *room, char *name);
static int arraysrc_live_names(const char *folder, char ***names, size_t *count, size_t *room) {
  char *pattern = arraysrc_live_join(folder, "\\*", "");
  wchar_t *wide;
  WIN32_FIND_DATAW found;
  HANDLE search;
  int whole = 1;
  if (pattern == NULL) return 0;
  wide = arraysrc_live_wide(pattern);
  free(pattern);
  search = wide != NULL ? FindFirstFileW(wide, &found) : INVALID_HANDLE_VALUE;
  free(wide);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) {
      char *name = arraysrc_live_narrow(found.cFileName);
      whole = name != NULL && arraysrc_live_push(names, count, room, name);
    }
  } while (whole && FindNextFileW(search, &found));
  FindClose(search);
  return whole;
}
#else
typedef int arraysrc_live_handle;
static pthread_mutex_t arraysrc_live_guard = PTHREAD_MUTEX_INITIALIZER;
static void arraysrc_live_lock(void) { (void)pthread_mutex_lock(&arraysrc_live_guard); }
static void arraysrc_live_unlock(void) { (void)pthread_mutex_unlock(&arraysrc_live_guard); }
static void arraysrc_live_pause(unsigned ms) {
  struct timespec pause;
  pause.tv_sec = (time_t)(ms / 1000);
  pause.tv_nsec = (long)(ms % 1000) * 1000000L;
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}
static char *arraysrc_live_variable(const char *name) {
  const char *value = getenv(name);
  return value != NULL && value[0] != '\0' ? arraysrc_live_copy(value, strlen(value)) : NULL;
}
/* Never waits: a pipe put where a file was opens at once and is no file. */
static int arraysrc_live_open(const char *path, arraysrc_live_handle *handle) {
  do {
    *handle = open(path, O_RDONLY | O_NONBLOCK);
  } while (*handle < 0 && errno == EINTR);
  return *handle >= 0;
}
static void arraysrc_live_close(arraysrc_live_handle handle) { (void)close(handle); }
static void arraysrc_live_describe(const struct stat *info, struct arraysrc_live_stamp *stamp);
static int arraysrc_live_info(arraysrc_live_handle handle, struct arraysrc_live_stamp *stamp) {
  struct stat info;
  if (fstat(handle, &info) != 0) return 0;
  arraysrc_live_describe(&info, stamp);
  return 1;
}
static int arraysrc_live_status(const char *path, struct arraysrc_live_stamp *stamp) {
  struct stat info;
  memset(stamp, 0, sizeof *stamp);
  if (stat(path, &info) != 0) return 0;
  arraysrc_live_describe(&info, stamp);
  return 1;
}
static void arraysrc_live_describe(const struct stat *info_of, struct arraysrc_live_stamp *stamp) {
  const struct stat info = *info_of;
  stamp->kind = S_ISREG(info.st_mode) ? 1 : S_ISDIR(info.st_mode) ? 2 : 3;
  stamp->size = (unsigned long long)info.st_size;
#ifdef __APPLE__
  stamp->written = (long long)info.st_mtimespec.tv_sec * 1000000000LL + info.st_mtimespec.tv_nsec;
  stamp->changed = (long long)info.st_ctimespec.tv_sec * 1000000000LL + info.st_ctimespec.tv_nsec;
#else
  stamp->written = (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  stamp->changed = (long long)info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec;
#endif
  stamp->device = (unsigned long long)info.st_dev;
  stamp->node = (unsigned long long)info.st_ino;
}
static long long arraysrc_live_read_some(arraysrc_live_handle handle, unsigned char *bytes, size_t count) {
  ssize_t got;
  do {
    got = read(handle, bytes, count > 0x40000000u ? 0x40000000u : count);
  } while (got < 0 && errno == EINTR);
  return (long long)got;
}
static int arraysrc_live_push(char ***names, size_t *count, size_t *room, char *name);
static int arraysrc_live_names(const char *folder, char ***names, size_t *count, size_t *room) {
  DIR *listing = opendir(folder);
  struct dirent *entry;
  int whole = 1;
  if (listing == NULL) return 0;
  while (whole && (errno = 0, entry = readdir(listing)) != NULL) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      char *name = arraysrc_live_copy(entry->d_name, strlen(entry->d_name));
      whole = name != NULL && arraysrc_live_push(names, count, room, name);
    }
  }
  if (whole && errno != 0) whole = 0;
  (void)closedir(listing);
  return whole;
}
#endif

/* A version is taken when two readings this far apart give the same bytes:
   a file's times can't say whether a writer is halfway (they may not move
   between a truncation and the write after it). A writer that stops longer
   than this between the two is taken at its word. */
#define ARRAYSRC_LIVE_SETTLE_MS 150
/* How many more readings a file that keeps changing gets (about 2 s). */
#define ARRAYSRC_LIVE_ATTEMPTS 13

static int arraysrc_live_push(char ***names, size_t *count, size_t *room, char *name) {
  if (*count == *room) {
    size_t grown = *room > 0 ? *room * 2 : 16;
    char **larger = (char **)realloc(*names, grown * sizeof(char *));
    if (larger == NULL) {
      free(name);
      return 0;
    }
    *names = larger;
    *room = grown;
  }
  (*names)[(*count)++] = name;
  return 1;
}

static void arraysrc_live_free_all(char **names, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i) free(names[i]);
  free(names);
}

static int arraysrc_live_same(const struct arraysrc_live_stamp *a, const struct arraysrc_live_stamp *b) {
  return a->kind == b->kind && a->size == b->size && a->written == b->written && a->changed == b->changed &&
         a->device == b->device && a->node == b->node;
}

/* One reading: 0 with the bytes (followed by a zero byte, aligned, in `*raw`
   to free); 1 where the file changed meanwhile; 2 where it is no file that
   can be read. */
static int arraysrc_live_read(const char *source, unsigned char **raw, const unsigned char **data,
                              struct arraysrc_live_stamp *stamp) {
  arraysrc_live_handle handle;
  struct arraysrc_live_stamp after;
  unsigned char *start;
  size_t size, got = 0;
  int result = 0;
  *raw = NULL;
  if (!arraysrc_live_open(source, &handle)) return 2;
  if (!arraysrc_live_info(handle, stamp) || stamp->kind != 1 ||
      stamp->size > (unsigned long long)((size_t)-1 - arraysrc_live_alignment - 2)) {
    arraysrc_live_close(handle);
    return 2;
  }
  size = (size_t)stamp->size;
  *raw = (unsigned char *)malloc(size + arraysrc_live_alignment + 2);
  if (*raw == NULL) {
    arraysrc_live_close(handle);
    return 2;
  }
  start = *raw + (arraysrc_live_alignment - (size_t)*raw % arraysrc_live_alignment) % arraysrc_live_alignment;
  /* One byte more than its size is asked for, to see a file that grew. */
  for (;;) {
    const long long count = arraysrc_live_read_some(handle, start + got, size + 1 - got);
    if (count < 0) result = 2;
    if (count <= 0) break;
    got += (size_t)count;
    if (got > size) {
      result = 1;
      break;
    }
  }
  if (result == 0 && (got != size || !arraysrc_live_info(handle, &after) || !arraysrc_live_same(stamp, &after))) {
    result = 1;
  }
  arraysrc_live_close(handle);
  if (result != 0) {
    free(*raw);
    *raw = NULL;
    return result;
  }
  start[size] = 0;
  *data = start;
  return 0;
}

/* A second reading, a pause after the first: 0 where it gave the same bytes,
   which it frees; else 1 with the first freed and the second in its place,
   or 2 where the file is gone. */
static int arraysrc_live_confirm(const char *source, unsigned char **raw, const unsigned char **data,
                                 struct arraysrc_live_stamp *stamp) {
  unsigned char *again_raw;
  const unsigned char *again = NULL;
  struct arraysrc_live_stamp again_stamp;
  int result = arraysrc_live_read(source, &again_raw, &again, &again_stamp);
  if (result == 0 && *raw != NULL && again_stamp.size == stamp->size &&
      memcmp(again, *data, (size_t)stamp->size) == 0) {
    free(again_raw);
    return 0;
  }
  free(*raw);
  *raw = again_raw;
  *data = again;
  *stamp = again_stamp;
  return result == 2 ? 2 : 1;
}

/* A whole version: read until two readings a pause apart agree. 1 where the
   file never settles, 2 where it is gone. */
static int arraysrc_live_version(const char *source, unsigned char **raw, const unsigned char **data,
                                 struct arraysrc_live_stamp *stamp) {
  int result = arraysrc_live_read(source, raw, data, stamp), attempt;
  for (attempt = 0; result != 2 && attempt < ARRAYSRC_LIVE_ATTEMPTS; ++attempt) {
    arraysrc_live_pause(ARRAYSRC_LIVE_SETTLE_MS);
    result = arraysrc_live_confirm(source, raw, data, stamp);
    if (result == 0) return 0;
  }
  free(*raw);
  *raw = NULL;
  return result == 2 ? 2 : 1;
}

static int arraysrc_live_glob(const char *pattern, const char *path) {
  if (*pattern == '\0') return *path == '\0';
  if (strcmp(pattern, "**") == 0) return 1;
  if (strncmp(pattern, "**/", 3) == 0) {
    if (arraysrc_live_glob(pattern + 3, path)) return 1;
    for (; *path != '\0'; ++path) {
      if (*path == '/' && arraysrc_live_glob(pattern + 3, path + 1)) return 1;
    }
    return 0;
  }
  if (*pattern == '*') {
    for (;; ++path) {
      if (arraysrc_live_glob(pattern + 1, path)) return 1;
      if (*path == '\0' || *path == '/') return 0;
    }
  }
  if (*path == '\0') return 0;
  if (*pattern == '?' ? *path == '/' : *pattern != *path) return 0;
  return arraysrc_live_glob(pattern + 1, path + 1);
}

static size_t arraysrc_live_dot_names(const char *path) {
  size_t count = 0, i;
  for (i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '.' && (i == 0 || path[i - 1] == '/')) ++count;
  }
  return count;
}

/* True where a glob spells out a name beginning with '.' that `name` matches. */
static int arraysrc_live_spelt_out(const char *name) {
  size_t i;
  for (i = 0; arraysrc_live_globs[i] != NULL; ++i) {
    const char *segment = arraysrc_live_globs[i];
    while (*segment != '\0') {
      const char *end = strchr(segment, '/');
      size_t length = end != NULL ? (size_t)(end - segment) : strlen(segment);
      if (length > 0 && segment[0] == '.') {
        char *copy = arraysrc_live_copy(segment, length);
        int matches;
        if (copy == NULL) return 0;
        matches = arraysrc_live_glob(copy, name);
        free(copy);
        if (matches) return 1;
      }
      segment += length;
      if (*segment == '/') ++segment;
    }
  }
  return 0;
}

static int arraysrc_live_taken_name(const char *name) {
  return name[0] != '.' || arraysrc_live_hidden || arraysrc_live_spelt_out(name);
}

static int arraysrc_live_selected(const char *relative) {
  size_t dots = arraysrc_live_hidden ? 0 : arraysrc_live_dot_names(relative), i;
  int matched = 0;
  for (i = 0; arraysrc_live_excludes[i] != NULL; ++i) {
    if (arraysrc_live_glob(arraysrc_live_excludes[i], relative)) return 0;
  }
  if (arraysrc_live_globs[0] == NULL) return dots == 0;
  for (i = 0; arraysrc_live_globs[i] != NULL && !matched; ++i) {
    matched = arraysrc_live_dot_names(arraysrc_live_globs[i]) >= dots && arraysrc_live_glob(arraysrc_live_globs[i], relative);
  }
  return matched;
}

/* True for a path below the folder that the walk would take: no name that
   leaves the folder or that the walk leaves out. */
static int arraysrc_live_walkable(const char *relative) {
  const char *name = relative;
  if (*relative == '\0') return 0;
  while (*name != '\0') {
    const char *end = strchr(name, '/');
    size_t length = end != NULL ? (size_t)(end - name) : strlen(name);
    char *copy;
    int taken;
    if (length == 0 || (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) {
      return 0;
    }
    copy = arraysrc_live_copy(name, length);
    if (copy == NULL) return 0;
#ifdef _WIN32
    taken = strchr(copy, '\\') == NULL && strchr(copy, ':') == NULL && arraysrc_live_taken_name(copy);
#else
    taken = arraysrc_live_taken_name(copy);
#endif
    free(copy);
    if (!taken) return 0;
    name += length;
    if (*name == '/' && *++name == '\0') return 0;
  }
  return arraysrc_live_selected(relative);
}

static const char *arraysrc_live_mime(const char *path) {
  const char *name = strrchr(path, '/');
  const char *dot;
  size_t i;
  name = name != NULL ? name + 1 : path;
  dot = strrchr(name, '.');
  dot = dot == NULL || dot == name ? "" : dot + 1;
  for (i = 0; arraysrc_live_types[i] != NULL; i += 2) {
    const char *a = arraysrc_live_types[i], *b = dot;
    while (*a != '\0' && (*a | (*a >= 'A' && *a <= 'Z' ? 32 : 0)) == (*b | (*b >= 'A' && *b <= 'Z' ? 32 : 0))) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') return arraysrc_live_types[i + 1];
  }
  return "application/octet-stream";
}

/* Every version of every file read, by path, sorted; and the listing. */
struct arraysrc_live_entry {
  const char *path;
  struct arraysrc_live_stamp stamp;
  const struct arraysrc_file *file; /* the last whole version read */
};
static struct arraysrc_live_entry *arraysrc_live_entries;
static size_t arraysrc_live_entry_count, arraysrc_live_entry_room;
static const struct arraysrc_file *arraysrc_live_listing;
static size_t arraysrc_live_listed_count;
static int arraysrc_live_listing_stale = 1;
static char *arraysrc_live_folder_path;
static int arraysrc_live_folder_known, arraysrc_live_reported;

/* The entry for `path`, or where it would go. Under the lock. */
static size_t arraysrc_live_entry_at(const char *path, int *found) {
  size_t low = 0, high = arraysrc_live_entry_count;
  *found = 0;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = strcmp(path, arraysrc_live_entries[middle].path);
    if (order == 0) {
      *found = 1;
      return middle;
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

static struct arraysrc_file *arraysrc_live_new_file(const char *path, const unsigned char *data, size_t size) {
  struct arraysrc_file *file = (struct arraysrc_file *)malloc(sizeof *file);
  size_t i;
  char *path_copy = arraysrc_live_copy(path, strlen(path));
  char *etag = (char *)malloc(19);
  unsigned long long hash = 14695981039346656037ULL;
  int shift;
  if (file == NULL || path_copy == NULL || etag == NULL) {
    free(file);
    free(path_copy);
    free(etag);
    return NULL;
  }
  for (i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ULL;
  }
  etag[0] = '"';
  for (shift = 60, i = 1; shift >= 0; shift -= 4) etag[i++] = "0123456789abcdef"[(hash >> shift) & 15];
  etag[17] = '"';
  etag[18] = '\0';
  memset(file, 0, sizeof *file);
  file->path = path_copy;
  file->data = data;
  file->size = size;
  file->mime = arraysrc_live_mime(path);
  file->etag = etag;
  return file;
}

static void arraysrc_live_free_file(struct arraysrc_file *file, unsigned char *raw) {
  if (file != NULL) {
    free((void *)file->path);
    free((void *)file->etag);
    free(file);
  }
  free(raw);
}

/* The version read last of `source`, where it still is as it was then;
   else NULL, with `*gone` set where it is no file. */
static const struct arraysrc_file *arraysrc_live_known(const char *path, const char *source, int *gone) {
  struct arraysrc_live_stamp now;
  const struct arraysrc_file *result = NULL;
  size_t at;
  int found;
  *gone = !arraysrc_live_status(source, &now) || now.kind != 1;
  if (*gone) return NULL;
  arraysrc_live_lock();
  at = arraysrc_live_entry_at(path, &found);
  if (found && arraysrc_live_same(&arraysrc_live_entries[at].stamp, &now)) result = arraysrc_live_entries[at].file;
  arraysrc_live_unlock();
  return result;
}

/* Keeps what a reading gave (`read` as arraysrc_live_version says), and
   gives the version to use: this one, or the last whole one where the file
   never settled, or NULL where it is gone. The bytes stay as long as the
   program runs. */
static const struct arraysrc_file *arraysrc_live_keep(const char *path, int read, unsigned char *raw,
                                                      const unsigned char *data, struct arraysrc_live_stamp stamp) {
  const struct arraysrc_file *result = NULL;
  struct arraysrc_file *file = NULL;
  size_t at;
  int found;
  if (read == 0) {
    file = arraysrc_live_new_file(path, data, (size_t)stamp.size);
    if (file == NULL) {
      free(raw);
      read = 2;
    }
  }
  arraysrc_live_lock();
  at = arraysrc_live_entry_at(path, &found);
  if (read != 0) {
    result = read == 1 && found ? arraysrc_live_entries[at].file : NULL;
  } else if (found && arraysrc_live_same(&arraysrc_live_entries[at].stamp, &stamp)) {
    result = arraysrc_live_entries[at].file; /* another thread read the same version */
  } else if (found) {
    arraysrc_live_entries[at].stamp = stamp;
    arraysrc_live_entries[at].file = result = file;
    file = NULL;
  } else {
    if (arraysrc_live_entry_count == arraysrc_live_entry_room) {
      size_t grown = arraysrc_live_entry_room > 0 ? arraysrc_live_entry_room * 2 : 64;
      struct arraysrc_live_entry *larger =
          (struct arraysrc_live_entry *)realloc(arraysrc_live_entries, grown * sizeof *larger);
      if (larger != NULL) {
        arraysrc_live_entries = larger;
        arraysrc_live_entry_room = grown;
      }
    }
    if (arraysrc_live_entry_count < arraysrc_live_entry_room) {
      memmove(arraysrc_live_entries + at + 1, arraysrc_live_entries + at,
              (arraysrc_live_entry_count - at) * sizeof *arraysrc_live_entries);
      arraysrc_live_entries[at].path = file->path;
      arraysrc_live_entries[at].stamp = stamp;
      arraysrc_live_entries[at].file = result = file;
      ++arraysrc_live_entry_count;
      file = NULL;
    }
  }
  arraysrc_live_unlock();
  if (file != NULL) arraysrc_live_free_file(file, raw); /* not kept */
  return result;
}

/* The version of `source` as it is now, read unless it is the one read last. */
static const struct arraysrc_file *arraysrc_live_record(const char *path, const char *source) {
  struct arraysrc_live_stamp stamp;
  unsigned char *raw = NULL;
  const unsigned char *data = NULL;
  int gone, read;
  const struct arraysrc_file *known = arraysrc_live_known(path, source, &gone);
  if (known != NULL || gone) return known;
  read = arraysrc_live_version(source, &raw, &data, &stamp);
  return arraysrc_live_keep(path, read, raw, data, stamp);
}

/* The folder the files are read from, or NULL where there is none; the first
   time it can't be read, one line says so. */
static const char *arraysrc_live_folder(void) {
  struct arraysrc_live_stamp stamp;
  const char *folder;
  int report = 0;
  arraysrc_live_lock();
  if (!arraysrc_live_folder_known) {
    arraysrc_live_folder_path = arraysrc_live_variable(arraysrc_live_folder_variable);
    arraysrc_live_folder_known = 1;
  }
  folder = arraysrc_live_folder_path;
  arraysrc_live_unlock();
  if (folder == NULL && arraysrc_live_built_folder[0] == '\0') return NULL;
  if (folder == NULL) folder = arraysrc_live_built_folder;
  if (arraysrc_live_status(folder, &stamp) && stamp.kind == 2) return folder;
  arraysrc_live_lock();
  report = !arraysrc_live_reported;
  arraysrc_live_reported = 1;
  arraysrc_live_unlock();
  if (report) {
    fprintf(stderr, "arraysrc: live bundle '%s' can't read its folder '%s'\n", arraysrc_live_name, folder);
  }
  return NULL;
}

struct arraysrc_live_pair {
  char *path;
  char *source;
  /* Its first reading, where it wasn't known: confirmed after one pause for all. */
  const struct arraysrc_file *file;
  int read, gone;
  unsigned char *raw;
  const unsigned char *data;
  struct arraysrc_live_stamp stamp;
};

struct arraysrc_live_pairs {
  struct arraysrc_live_pair *items;
  size_t count, room;
};

static int arraysrc_live_add_pair(struct arraysrc_live_pairs *pairs, char *path, char *source) {
  if (path != NULL && source != NULL && pairs->count == pairs->room) {
    size_t grown = pairs->room > 0 ? pairs->room * 2 : 64;
    struct arraysrc_live_pair *larger =
        (struct arraysrc_live_pair *)realloc(pairs->items, grown * sizeof *larger);
    if (larger != NULL) {
      pairs->items = larger;
      pairs->room = grown;
    }
  }
  if (path == NULL || source == NULL || pairs->count == pairs->room) {
    free(path);
    free(source);
    return 0;
  }
  memset(&pairs->items[pairs->count], 0, sizeof *pairs->items);
  pairs->items[pairs->count].path = path;
  pairs->items[pairs->count++].source = source;
  return 1;
}

static int arraysrc_live_by_path(const void *a, const void *b) {
  return strcmp(((const struct arraysrc_live_pair *)a)->path, ((const struct arraysrc_live_pair *)b)->path);
}

/* Walks `folder` as the build walks it, leaving out links back into the folders above. */
static void arraysrc_live_walk(const char *folder, const char *relative, struct arraysrc_live_stamp *above,
                               size_t depth, struct arraysrc_live_pairs *pairs) {
  char **names = NULL;
  size_t count = 0, room = 0, i, j;
  if (depth == 64 || !arraysrc_live_names(folder, &names, &count, &room)) {
    arraysrc_live_free_all(names, count);
    return;
  }
  for (i = 0; i < count; ++i) {
    char *path = arraysrc_live_join(folder, "/", names[i]);
    char *below = arraysrc_live_join(relative, names[i], "");
    int loop = 0;
    if (path != NULL && below != NULL && arraysrc_live_taken_name(names[i]) &&
        arraysrc_live_status(path, &above[depth + 1])) {
      if (above[depth + 1].kind == 2) {
        char *inside = arraysrc_live_join(below, "/", "");
        for (j = 0; j <= depth; ++j) {
          loop = loop || (above[j].device == above[depth + 1].device && above[j].node == above[depth + 1].node);
        }
        if (!loop && inside != NULL) arraysrc_live_walk(path, inside, above, depth + 1, pairs);
        free(inside);
      } else if (above[depth + 1].kind == 1 && arraysrc_live_selected(below)) {
        (void)arraysrc_live_add_pair(pairs, arraysrc_live_join(arraysrc_live_prefix, below, ""), path);
        path = NULL;
      }
    }
    free(path);
    free(below);
  }
  arraysrc_live_free_all(names, count);
}

/* The listing: the folder walked and the listed files, sorted by path, each
   as it is read now. Kept until the bundle is reloaded. */
static const struct arraysrc_file *arraysrc_live_files(void) {
  struct arraysrc_live_pairs pairs = {NULL, 0, 0};
  struct arraysrc_live_stamp above[65];
  struct arraysrc_file *listing;
  const struct arraysrc_file *result;
  const char *folder;
  size_t i, count = 0, unknown = 0;
  arraysrc_live_lock();
  result = arraysrc_live_listing_stale ? NULL : arraysrc_live_listing;
  arraysrc_live_unlock();
  if (result != NULL) return result;
  folder = arraysrc_live_folder();
  if (folder != NULL && arraysrc_live_status(folder, &above[0])) arraysrc_live_walk(folder, "", above, 0, &pairs);
  for (i = 0; arraysrc_live_listed[i] != NULL; i += 2) {
    const char *path = arraysrc_live_listed[i], *source = arraysrc_live_listed[i + 1];
    (void)arraysrc_live_add_pair(&pairs, arraysrc_live_copy(path, strlen(path)), arraysrc_live_copy(source, strlen(source)));
  }
  if (pairs.count > 1) qsort(pairs.items, pairs.count, sizeof *pairs.items, arraysrc_live_by_path);
  /* Every file read once, then one pause for them all before the second readings. */
  for (i = 0; i < pairs.count; ++i) {
    struct arraysrc_live_pair *pair = &pairs.items[i];
    pair->file = arraysrc_live_known(pair->path, pair->source, &pair->gone);
    if (pair->file == NULL && !pair->gone) {
      pair->read = arraysrc_live_read(pair->source, &pair->raw, &pair->data, &pair->stamp);
      ++unknown;
    }
  }
  if (unknown > 0) arraysrc_live_pause(ARRAYSRC_LIVE_SETTLE_MS);
  for (i = 0; i < pairs.count; ++i) {
    struct arraysrc_live_pair *pair = &pairs.items[i];
    if (pair->file != NULL || pair->gone) continue;
    if (pair->read == 0 && arraysrc_live_confirm(pair->source, &pair->raw, &pair->data, &pair->stamp) == 0) {
      pair->file = arraysrc_live_keep(pair->path, 0, pair->raw, pair->data, pair->stamp);
    } else {
      free(pair->raw);
      pair->file = arraysrc_live_record(pair->path, pair->source);
    }
  }
  listing = (struct arraysrc_file *)calloc(pairs.count + 1, sizeof *listing);
  for (i = 0; i < pairs.count; ++i) {
    const struct arraysrc_file *file = listing != NULL ? pairs.items[i].file : NULL;
    /* A path listed twice is taken once, as the build refuses it. */
    if (file != NULL && (count == 0 || strcmp(listing[count - 1].path, file->path) != 0)) listing[count++] = *file;
    free(pairs.items[i].path);
    free(pairs.items[i].source);
  }
  free(pairs.items);
  arraysrc_live_lock();
  if (listing != NULL && (arraysrc_live_listing_stale || arraysrc_live_listing == NULL)) {
    arraysrc_live_listing = listing;
    arraysrc_live_listed_count = count;
    arraysrc_live_listing_stale = 0;
    listing = NULL;
  }
  result = arraysrc_live_listing;
  arraysrc_live_unlock();
  free(listing);
  if (result == NULL) {
    static const struct arraysrc_file none[1] = {{0, 0, 0, 0, 0, 0, 0, 0, 0}};
    result = none;
  }
  return result;
}

static size_t arraysrc_live_count(void) {
  size_t count;
  (void)arraysrc_live_files();
  arraysrc_live_lock();
  count = arraysrc_live_listed_count;
  arraysrc_live_unlock();
  return count;
}

static void arraysrc_live_reload(void) {
  arraysrc_live_lock();
  arraysrc_live_listing_stale = 1;
  arraysrc_live_unlock();
}

/* The listing's entry where it holds this version, so that a file found
   is the one listed; else the version itself. */
static int arraysrc_live_file_order(const void *a, const void *b) {
  return strcmp(((const struct arraysrc_file *)a)->path, ((const struct arraysrc_file *)b)->path);
}
static const struct arraysrc_file *arraysrc_live_as_listed(const struct arraysrc_file *file) {
  const struct arraysrc_file *listed = NULL;
  if (file == NULL) return NULL;
  arraysrc_live_lock();
  if (arraysrc_live_listing != NULL && arraysrc_live_listed_count > 0) {
    listed = (const struct arraysrc_file *)bsearch(file, arraysrc_live_listing, arraysrc_live_listed_count,
                                                   sizeof *arraysrc_live_listing, arraysrc_live_file_order);
  }
  arraysrc_live_unlock();
  return listed != NULL && listed->data == file->data ? listed : file;
}

static const struct arraysrc_file *arraysrc_live_find(const char *path) {
  const size_t prefix = strlen(arraysrc_live_prefix);
  const struct arraysrc_file *file = NULL;
  const char *folder;
  char *source;
  size_t i;
  if (path == NULL) return NULL;
  for (i = 0; arraysrc_live_listed[i] != NULL; i += 2) {
    if (strcmp(arraysrc_live_listed[i], path) == 0) {
      return arraysrc_live_as_listed(arraysrc_live_record(path, arraysrc_live_listed[i + 1]));
    }
  }
  if (strncmp(path, arraysrc_live_prefix, prefix) != 0 || !arraysrc_live_walkable(path + prefix)) return NULL;
  folder = arraysrc_live_folder();
  if (folder == NULL) return NULL;
  source = arraysrc_live_join(folder, "/", path + prefix);
  if (source != NULL) file = arraysrc_live_record(path, source);
  free(source);
  return arraysrc_live_as_listed(file);
}
)live";

std::string string_table(const std::string& name, const std::vector<std::string>& strings) {
  std::string text = "static const char *const " + name + "[] = {";
  for (const std::string& s : strings) text += "\n  \"" + c_string_contents(s) + "\",";
  return text + "\n  NULL};\n";
}

}  // namespace

std::string live_folder_variable(const std::string& name) {
  std::string variable = "ARRAYSRC_LIVE_";
  for (const char c : name) variable += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return variable;
}

std::string live_source(const live_bundle& bundle) {
  const std::string& n = bundle.name;
  std::string text = "/* Generated by arraysrc-embed; do not edit. A live bundle: its files are read\n"
                     "   from their folder when the program runs. */\n"
                     // The POSIX calls, before any header is read.
                     "#if !defined(_WIN32) && !defined(__APPLE__) && !defined(_POSIX_C_SOURCE)\n"
                     "#define _POSIX_C_SOURCE 200809L\n"
                     "#endif\n";
  const std::string header = bundle_header(n, true);
  text += header.substr(header.find('\n') + 1);
  text += "static const char arraysrc_live_name[] = \"" + c_string_contents(n) + "\";\n";
  text += "static const char arraysrc_live_folder_variable[] = \"" + live_folder_variable(n) + "\";\n";
  text += "static const char arraysrc_live_built_folder[] = \"" + c_string_contents(bundle.folder) + "\";\n";
  text += "static const char arraysrc_live_prefix[] = \"" + c_string_contents(bundle.selection.prefix) + "\";\n";
  text += "static const int arraysrc_live_hidden = " + std::string(bundle.selection.hidden ? "1" : "0") + ";\n";
  text += "static const size_t arraysrc_live_alignment = " + decimal(bundle.alignment) + ";\n";
  text += string_table("arraysrc_live_globs", bundle.selection.globs);
  text += string_table("arraysrc_live_excludes", bundle.selection.excludes);
  std::vector<std::string> listed;
  for (const bundle_file& file : bundle.listed) {
    listed.push_back(file.path);
    listed.push_back(file.source);
  }
  text += string_table("arraysrc_live_listed", listed);
  std::vector<std::string> types;
  for (const mime_override& entry : mime_lookup_order(bundle.types)) {
    types.push_back(entry.extension);
    types.push_back(entry.type);
  }
  text += string_table("arraysrc_live_types", types);
  text += live_reader;
  text += "#ifdef __cplusplus\n"
          "extern \"C\" {\n"
          "#endif\n"
          "const struct arraysrc_file *" + n + "_live_files(void) { return arraysrc_live_files(); }\n"
          "size_t " + n + "_live_count(void) { return arraysrc_live_count(); }\n"
          "const struct arraysrc_file *" + n + "_find(const char *path) { return arraysrc_live_find(path); }\n"
          "void " + n + "_reload(void) { arraysrc_live_reload(); }\n"
          "#ifdef __cplusplus\n"
          "}\n"
          "#endif\n";
  return text;
}

}  // namespace arraysrc::embed
