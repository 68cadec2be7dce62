// The file-system calls on POSIX systems (Linux, macOS, the BSDs).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/vfs.h>
#include <sys/xattr.h>
#endif

#include "files/file_system.h"

namespace arraysrc::files {
namespace {

file_status describe(int result, const struct stat& info) {
  file_status status;
  if (result != 0) {
    status.denied = errno == EACCES || errno == EPERM;
    return status;
  }
  status.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  status.kind = S_ISREG(info.st_mode)   ? file_kind::regular
                : S_ISDIR(info.st_mode) ? file_kind::directory
                                        : file_kind::other;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.index = static_cast<std::uint64_t>(info.st_ino);
#if defined(__APPLE__)
  const struct timespec& changed = info.st_mtimespec;
  const struct timespec& status_changed = info.st_ctimespec;
#else
  const struct timespec& changed = info.st_mtim;
  const struct timespec& status_changed = info.st_ctim;
#endif
  status.modified = static_cast<std::uint64_t>(changed.tv_sec) * 1000000000u + static_cast<std::uint64_t>(changed.tv_nsec);
  status.status_changed = static_cast<std::uint64_t>(status_changed.tv_sec) * 1000000000u +
                          static_cast<std::uint64_t>(status_changed.tv_nsec);
  return status;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// What a terminating signal must clean up: the temporary file to remove, or
// the file written in place to empty. Written only while those signals are
// blocked, read only by the handler.
enum guard_kind : int { guard_none, guard_remove, guard_empty };
volatile int guarded_fd = -1;

// The temporary file: a name in a folder held open, so that however long
// OutFile's path is, the temporary file's is never longer than a name.
int temporary_folder = -1;
std::string temporary_name;
std::string final_name;
volatile std::sig_atomic_t guarding = guard_none;

constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

extern "C" void clean_up_and_die(int signal_number) {
  if (guarding == guard_remove) (void)unlinkat(temporary_folder, temporary_name.c_str(), 0);
  if (guarding == guard_empty) (void)ftruncate(guarded_fd, 0);
  // Dying by the same signal tells the caller what happened; it is delivered
  // as soon as this handler returns.
  std::signal(signal_number, SIG_DFL);
  (void)std::raise(signal_number);
}

void install_signal_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : terminating_signals) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) != 0) continue;
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction cleanup = {};
    cleanup.sa_handler = clean_up_and_die;
    sigemptyset(&cleanup.sa_mask);
    (void)sigaction(signal_number, &cleanup, nullptr);
  }
}

// Blocks the terminating signals while the guard changes, so the handler
// never sees a half-written path.
class signals_blocked {
 public:
  signals_blocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : terminating_signals) sigaddset(&set, signal_number);
    (void)sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~signals_blocked() { (void)sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  signals_blocked(const signals_blocked&) = delete;
  signals_blocked& operator=(const signals_blocked&) = delete;

 private:
  sigset_t previous_;
};

std::FILE* stream_on(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, mode);
  if (stream == nullptr) (void)close(fd);
  return stream;
}

// Six letters for a temporary name that no other run is likely to pick; a
// name already taken is simply tried again.
std::string random_letters() {
  static std::uint64_t state = 0;
  if (state == 0) {
    struct timespec now;
    (void)clock_gettime(CLOCK_REALTIME, &now);
    state = (static_cast<std::uint64_t>(now.tv_sec) << 30) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
            (static_cast<std::uint64_t>(getpid()) << 40) ^ 0x9E3779B97F4A7C15u;
  }
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = state;
  std::string name(6, 'x');
  for (char& letter : name) {
    letter = letters[bits % 62];
    bits /= 62;
  }
  return name;
}

// Gives the new file what makes up the access rights of the file it replaces:
// owner and group, permission bits and access-control list; or, for a new
// name, the permissions of a freshly created file (0666 less the umask).
// Each is only as far as the file system allows: a file system without
// owners or modes (vfat, SMB, some FUSE mounts) still gets its output.
void copy_access_rights(int fd, const std::string& final_path) {
  struct stat existing;
  if (stat(final_path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    return;
  }
  // Compared with what the new file actually got, not with the process's
  // ids: a setgid folder hands it the folder's group. A change of owner
  // clears set-id bits, so the mode comes after.
  struct stat created;
  if (fstat(fd, &created) == 0 &&
      (created.st_uid != existing.st_uid || created.st_gid != existing.st_gid)) {
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      (void)fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  (void)fchmod(fd, existing.st_mode & 07777);
#if defined(__linux__)
  // With an extended ACL, the group bits of the mode are only its mask: the
  // ACL itself carries the rights, and setting it restores the mask too.
  constexpr const char* acl_name = "system.posix_acl_access";
  const ssize_t size = getxattr(final_path.c_str(), acl_name, nullptr, 0);
  if (size > 0) {
    std::vector<char> acl(static_cast<std::size_t>(size));
    const ssize_t got = getxattr(final_path.c_str(), acl_name, acl.data(), acl.size());
    if (got > 0) (void)fsetxattr(fd, acl_name, acl.data(), static_cast<std::size_t>(got), 0);
  }
#endif
}

// The longest name the folder's file system takes.
std::size_t name_limit(const std::string& folder) {
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

}  // namespace

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // The lowest free descriptor is `fd` itself, since those below are open.
    if (null_fd >= 0 && null_fd != fd) {
      (void)dup2(null_fd, fd);
      (void)close(null_fd);
    }
  }
  // Past a file-size limit, a write should fail and let the tool clean up
  // after itself rather than kill the process over a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
}

void discard_standard_output() {
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) return;
  (void)dup2(null_fd, STDOUT_FILENO);
  (void)close(null_fd);
}

std::vector<std::string> utf8_arguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

std::FILE* open_for_reading(const std::string& path) {
  return stream_on(open(path.c_str(), O_RDONLY | O_CLOEXEC), "rb");
}

file_status status_of(std::FILE* stream) {
  struct stat info;
  return describe(fstat(fileno(stream), &info), info);
}

file_status status_of(const std::string& path) {
  struct stat info;
  return describe(stat(path.c_str(), &info), info);
}

file_status status_of_standard_output() {
  struct stat info;
  return describe(fstat(STDOUT_FILENO, &info), info);
}

std::int64_t size_by_seeking(std::FILE* stream) {
  if (fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t size = ftello(stream);
  if (size < 0 || fseeko(stream, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool seek_to(std::FILE* stream, std::int64_t offset) {
  return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool is_pseudo_file(std::FILE* stream) {
#if defined(__linux__)
  struct statfs info;
  if (fstatfs(fileno(stream), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x62656570:  // configfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x73636673:  // securityfs
    case 0xcafe4a11:  // bpf
    case 0x6165676c:  // pstore
    case 0xde5e81e4:  // efivarfs
      return true;
    default:
      return false;
  }
#else
  (void)stream;
  return false;
#endif
}

bool follow_links(const std::string& path, std::string& final_path) {
  // As many links as Linux follows before it calls it a loop (macOS: 32).
  constexpr int most_links = 40;
  std::string current = path;
  for (int hops = 0;; ++hops) {
    struct stat info;
    final_path = current;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    if (hops == most_links) return false;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return true;
    target.resize(static_cast<std::size_t>(length));
    current = (target.front() == '/' || current.find('/') == std::string::npos)
                  ? target
                  : folder_of(current) + "/" + target;
  }
}

bool name_fits(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t length = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  return length <= name_limit(folder_of(path));
}

std::FILE* open_in_place(const std::string& path, file_status& opened) {
  std::FILE* stream = stream_on(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), "wb");
  if (stream != nullptr) opened = status_of(stream);
  return stream;
}

bool writable(const std::string& path) {
  // Opening it for writing would fail for a running program, which a
  // replacement may take the place of, and would show file watchers a write.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool truncate_to_empty(std::FILE* stream) { return ftruncate(fileno(stream), 0) == 0; }

void guard_in_place(std::FILE* stream) {
  install_signal_cleanup();
  signals_blocked blocked;
  guarded_fd = fileno(stream);
  guarding = guard_empty;
}

void end_guard() { guarding = guard_none; }

temporary_result create_temporary_beside(const std::string& final_path, std::string& temp_path,
                                         file_handle& stream) {
  install_signal_cleanup();
  const std::string folder = folder_of(final_path);
  final_name = final_path.substr(final_path.find_last_of('/') + 1);
  // Only a folder that refuses this process a new file may leave the way
  // open to writing in place; anything else is a plain failure.
  const auto failure = [] {
    return errno == EACCES || errno == EPERM ? temporary_result::folder_refuses
                                             : temporary_result::failed;
  };
#if defined(O_PATH)
  temporary_folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  temporary_folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
  if (temporary_folder < 0) return failure();
  // A long name is shortened to leave room for the suffix, never inside a
  // UTF-8 character.
  constexpr char suffix[] = ".arraysrc-";
  constexpr std::size_t suffix_length = sizeof suffix - 1 + 6;
  std::string base = final_name;
  const std::size_t limit = name_limit(folder);
  if (base.size() + suffix_length > limit) {
    std::size_t keep = limit > suffix_length ? limit - suffix_length : 0;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    base.resize(keep);
  }
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    signals_blocked blocked;
    const std::string name = base + suffix + random_letters();
    fd = openat(temporary_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      temporary_name = name;
      guarding = guard_remove;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    const temporary_result result = failure();
    (void)close(std::exchange(temporary_folder, -1));
    return result;
  }
  temp_path = folder + "/" + temporary_name;
  copy_access_rights(fd, final_path);
  stream = file_handle(stream_on(fd, "wb"));
  if (stream) return temporary_result::created;
  remove_temporary();
  temp_path.clear();
  return temporary_result::failed;
}

std::FILE* create_unnamed_temporary(std::string& folder) {
  const char* tmpdir = std::getenv("TMPDIR");
  folder = (tmpdir != nullptr && tmpdir[0] != '\0') ? tmpdir : "/tmp";
#if defined(O_TMPFILE)
  const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return stream_on(fd, "w+b");
  // Not every file system has nameless files; fall back to a name removed at once.
#endif
  std::string pattern = folder + "/arraysrc-spool-XXXXXX";
  const int named = mkstemp(pattern.data());
  if (named < 0) return nullptr;
  (void)unlink(pattern.c_str());
  (void)fcntl(named, F_SETFD, FD_CLOEXEC);
  return stream_on(named, "w+b");
}

bool replace_with_temporary() {
  const bool replaced = renameat(temporary_folder, temporary_name.c_str(), temporary_folder,
                                 final_name.c_str()) == 0;
  end_guard();
  (void)close(std::exchange(temporary_folder, -1));
  return replaced;
}

void remove_temporary() {
  (void)unlinkat(temporary_folder, temporary_name.c_str(), 0);
  end_guard();
  (void)close(std::exchange(temporary_folder, -1));
}

std::string absolute_path(const std::string& path) {
  if (char* resolved = realpath(path.c_str(), nullptr); resolved != nullptr) {
    std::string absolute(resolved);
    std::free(resolved);
    return absolute;
  }
  if (path.empty() || path.front() == '/') return path;
  std::string folder(4096, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) return path;
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  std::string relative = path;
  while (relative.size() > 2 && relative.compare(0, 2, "./") == 0) relative.erase(0, 2);
  return relative == "." ? folder : (folder == "/" ? "" : folder) + "/" + relative;
}

bool list_folder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) return false;
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const bool complete = errno == 0;
  return closedir(folder) == 0 && complete;
}

bool remove_if_present(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

bool make_folder(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && status_of(path).kind == file_kind::directory);
}

std::FILE* share_standard_output() {
  // A duplicate shares the file position and the append flag of standard
  // output, so the array lands where the caller's redirection points.
  return stream_on(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "wb");
}

}  // namespace arraysrc::files
