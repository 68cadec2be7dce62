// The file-system calls on Windows: wide-character calls throughout, so that
// paths with any characters open, and binary mode on every stream, so that no
// carriage return is ever added.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include "files/file_system.h"

namespace arraysrc::files {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

std::string utf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), result.data(), length, nullptr, nullptr);
  return result;
}

std::string utf8(const std::wstring& text) { return utf8(text.data(), text.size()); }

file_status describe(HANDLE handle) {
  file_status status;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return status;
  status.kind = file_kind::other;
  BY_HANDLE_FILE_INFORMATION info;
  // Pipes and consoles have no identity; they are never "the same file".
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
    return status;
  }
  status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? file_kind::directory
                                                                   : file_kind::regular;
  status.device = info.dwVolumeSerialNumber;
  status.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.modified = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                    info.ftLastWriteTime.dwLowDateTime;
  if (status.kind == file_kind::regular) {
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  }
  return status;
}

HANDLE handle_of(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Opens `path` with the given access, following links; INVALID_HANDLE_VALUE if it can't.
HANDLE open_handle(const std::string& path, DWORD access) {
  return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::FILE* stream_on(HANDLE handle, int flags, const char* mode) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, mode);
  if (stream == nullptr) _close(fd);
  return stream;
}

// A name no other run picks: process id, time and a counter.
std::wstring unique_suffix() {
  static unsigned counter = 0;
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64() % 1000000) +
         L"-" + std::to_wstring(++counter);
}

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

// What Ctrl-C or Ctrl-Break must clean up: the temporary file to remove
// (opened with delete sharing, so it can be deleted while still open), or
// the file written in place to empty.
enum guard_kind : int { guard_none, guard_remove, guard_empty };
std::wstring guarded_path;
std::wstring final_wide_path;  // what the temporary file will replace
HANDLE guarded_handle = INVALID_HANDLE_VALUE;
std::atomic<int> guarding{guard_none};

BOOL WINAPI clean_up(DWORD) {
  const int kind = guarding.load();
  if (kind == guard_remove) DeleteFileW(guarded_path.c_str());
  if (kind == guard_empty) {
    LARGE_INTEGER start = {};
    if (SetFilePointerEx(guarded_handle, start, nullptr, FILE_BEGIN)) SetEndOfFile(guarded_handle);
  }
  // Not handled: the default handler ends the process as Ctrl-C does.
  return FALSE;
}

// The longest name NTFS, FAT and ReFS take, in UTF-16 units.
constexpr std::size_t name_limit = 255;

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    const int null_fd = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      _dup2(null_fd, fd);
      _close(null_fd);
    }
  }
  // The progress lines and messages are the same bytes as elsewhere: no CR added.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleCtrlHandler(clean_up, TRUE);
}

void discard_standard_output() {
  const int null_fd = _open("NUL", _O_WRONLY | _O_BINARY);
  if (null_fd < 0) return;
  _dup2(null_fd, _fileno(stdout));
  _close(null_fd);
}

std::vector<std::string> utf8_arguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide_arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide_arguments == nullptr) {
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
  }
  for (int i = 0; i < count; ++i) arguments.push_back(utf8(wide_arguments[i], wcslen(wide_arguments[i])));
  LocalFree(wide_arguments);
  return arguments;
}

std::FILE* open_for_reading(const std::string& path) {
  // Sharing deletion lets another run replace the file while this one reads it.
  return stream_on(CreateFileW(wide(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                   _O_RDONLY, "rb");
}

file_status status_of(std::FILE* stream) { return describe(handle_of(stream)); }

file_status status_of(const std::string& path) {
  // Opening a device such as a named pipe would take its one connection.
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return {file_kind::other, 0, 0};
  const HANDLE handle = open_handle(path, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    file_status status;
    status.denied = GetLastError() == ERROR_ACCESS_DENIED;
    return status;
  }
  const file_status status = describe(handle);
  CloseHandle(handle);
  return status;
}

file_status status_of_standard_output() { return describe(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool seek_to(std::FILE* stream, std::int64_t offset) { return _fseeki64(stream, offset, SEEK_SET) == 0; }

std::int64_t size_by_seeking(std::FILE* stream) {
  if (GetFileType(handle_of(stream)) != FILE_TYPE_DISK) return -1;
  if (_fseeki64(stream, 0, SEEK_END) != 0) return -1;
  const std::int64_t size = _ftelli64(stream);
  if (size < 0 || _fseeki64(stream, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool is_pseudo_file(std::FILE*) { return false; }

bool follow_links(const std::string& path, std::string& final_path) {
  final_path = path;
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  const HANDLE handle = open_handle(path, 0);
  // A loop, or a chain longer than the system follows.
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_CANT_RESOLVE_FILENAME;
  wchar_t resolved[32768];
  const DWORD length = GetFinalPathNameByHandleW(handle, resolved, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(handle);
  if (length > 0 && length < 32768) final_path = utf8(resolved, length);
  return true;
}

bool name_fits(const std::string& path) {
  const std::size_t slash = last_separator(path);
  return wide(slash == std::string::npos ? path : path.substr(slash + 1)).size() <= name_limit;
}

std::FILE* open_in_place(const std::string& path, file_status& opened) {
  const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  std::FILE* stream = stream_on(handle, _O_WRONLY, "wb");
  if (stream != nullptr) opened = status_of(stream);
  return stream;
}

bool writable(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // Asked for the right that replacing it takes, not for writing: no write
  // is seen by file watchers on a file the run may leave untouched.
  const HANDLE handle = open_handle(path, DELETE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool truncate_to_empty(std::FILE* stream) { return _chsize_s(_fileno(stream), 0) == 0; }

void guard_in_place(std::FILE* stream) {
  guarded_handle = handle_of(stream);
  guarding.store(guard_empty);
}

void end_guard() { guarding.store(guard_none); }

temporary_result create_temporary_beside(const std::string& final_path, std::string& temp_path,
                                         file_handle& stream) {
  final_wide_path = wide(final_path);
  const std::size_t slash = last_separator(final_path);
  const std::wstring base = wide(slash == std::string::npos ? final_path : final_path.substr(slash + 1));
  const std::wstring folder = slash == std::string::npos ? std::wstring() : wide(final_path.substr(0, slash + 1));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring suffix = L".arraysrc-" + unique_suffix();
    // A long name is shortened to leave room for the suffix, never inside a
    // surrogate pair.
    std::size_t keep = std::min(base.size(), name_limit > suffix.size() ? name_limit - suffix.size() : 0);
    while (keep > 0 && keep < base.size() && base[keep] >= 0xDC00 && base[keep] <= 0xDFFF) --keep;
    const std::wstring candidate = folder + base.substr(0, keep) + suffix;
    guarded_path = candidate;
    guarding.store(guard_remove);
    const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      temp_path = utf8(candidate);
      stream = file_handle(stream_on(handle, _O_WRONLY, "wb"));
      if (stream) return temporary_result::created;
      remove_temporary();
      temp_path.clear();
      return temporary_result::failed;
    }
    const DWORD error = GetLastError();
    end_guard();
    if (error == ERROR_ACCESS_DENIED) return temporary_result::folder_refuses;
    if (error != ERROR_FILE_EXISTS) return temporary_result::failed;
  }
  return temporary_result::failed;
}

std::FILE* create_unnamed_temporary(std::string& folder) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring wide_folder(temp, length);
  while (wide_folder.size() > 3 && (wide_folder.back() == L'\\' || wide_folder.back() == L'/')) {
    wide_folder.pop_back();
  }
  folder = utf8(wide_folder);
  if (length == 0) return nullptr;
  // Deleted by the system when closed, however the process ends.
  const HANDLE handle = CreateFileW((wide_folder + L"\\arraysrc-spool-" + unique_suffix()).c_str(),
                                    GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return stream_on(handle, _O_RDWR, "w+b");
}

bool replace_with_temporary() {
  // A file that another process holds open (a virus scanner, a concurrent
  // run comparing with it) can't be replaced until it lets go: retry a while.
  bool replaced = false;
  for (int attempt = 0; attempt < 100 && !replaced; ++attempt) {
    replaced = MoveFileExW(guarded_path.c_str(), final_wide_path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    const DWORD error = GetLastError();
    if (replaced || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) break;
    Sleep(50);
  }
  end_guard();
  return replaced;
}

void remove_temporary() {
  (void)DeleteFileW(guarded_path.c_str());
  end_guard();
}

std::string absolute_path(const std::string& path) {
  wchar_t full[32768];
  const DWORD length = GetFullPathNameW(wide(path).c_str(), 32768, full, nullptr);
  return length > 0 && length < 32768 ? utf8(full, length) : path;
}

bool list_folder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(wide(path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string name = utf8(found.cFileName, wcslen(found.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  return FindClose(search) && complete;
}

bool remove_if_present(const std::string& path) {
  return DeleteFileW(wide(path).c_str()) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool make_folder(const std::string& path) {
  return CreateDirectoryW(wide(path).c_str(), nullptr) != 0 ||
         (GetLastError() == ERROR_ALREADY_EXISTS && status_of(path).kind == file_kind::directory);
}

std::FILE* share_standard_output() {
  const int fd = _dup(_fileno(stdout));
  if (fd < 0) return nullptr;
  _setmode(fd, _O_BINARY);
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace arraysrc::files
