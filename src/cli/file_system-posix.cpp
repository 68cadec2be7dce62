// The file-system calls on POSIX systems (Linux, macOS, the BSDs).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include "cli/file_system.h"

namespace arraysrc::cli {
namespace {

file_status describe(int result, const struct stat& info) {
  file_status status;
  if (result != 0) return status;
  status.kind = S_ISREG(info.st_mode)   ? file_kind::regular
                : S_ISDIR(info.st_mode) ? file_kind::directory
                                        : file_kind::other;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.index = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary file that a terminating signal must remove. Written only
// while those signals are blocked, read only by the handler.
std::string guarded_path;
volatile std::sig_atomic_t guarding = 0;

constexpr int terminating_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

extern "C" void remove_guarded_and_die(int signal_number) {
  if (guarding) (void)unlink(guarded_path.c_str());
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
    cleanup.sa_handler = remove_guarded_and_die;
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

void end_guard() { guarding = 0; }

std::FILE* stream_on(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  std::FILE* stream = fdopen(fd, mode);
  if (stream == nullptr) (void)close(fd);
  return stream;
}

// Gives a new file the permissions the file it replaces had, or those of a
// freshly created file (0666 less the umask).
bool copy_permissions(int fd, const std::string& final_path) {
  struct stat existing;
  if (stat(final_path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
  }
  // Owner and group where the process may set them; a change of owner
  // clears set-id bits, so the mode comes after.
  if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      (void)fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
  }
  return fchmod(fd, existing.st_mode & 07777) == 0;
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

std::string follow_links(const std::string& path) {
  std::string current = path;
  // As many hops as the kernel allows before it calls it a loop.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    target.resize(static_cast<std::size_t>(length));
    current = (target.front() == '/' || current.find('/') == std::string::npos)
                  ? target
                  : folder_of(current) + "/" + target;
  }
  return current;
}

std::FILE* open_in_place(const std::string& path, file_status& opened) {
  std::FILE* stream = stream_on(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666), "wb");
  if (stream != nullptr) opened = status_of(stream);
  return stream;
}

bool writable(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  (void)close(fd);
  return true;
}

bool truncate_to_empty(std::FILE* stream) { return ftruncate(fileno(stream), 0) == 0; }

std::FILE* create_temporary_beside(const std::string& final_path, std::string& temp_path) {
  install_signal_cleanup();
  const std::string folder = folder_of(final_path);
  std::string base = final_path.substr(final_path.find_last_of('/') + 1);
  // Room for the suffix within the usual 255-byte limit on a name.
  if (base.size() > 200) base.resize(200);
  std::string pattern = folder + "/" + base + ".arraysrc-XXXXXX";
  int fd;
  {
    signals_blocked blocked;
    fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    guarded_path = pattern;
    guarding = 1;
  }
  temp_path = pattern;
  (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  std::FILE* stream = copy_permissions(fd, final_path) ? stream_on(fd, "wb") : nullptr;
  if (stream == nullptr) {
    if (fcntl(fd, F_GETFD) != -1) (void)close(fd);
    (void)remove_file(temp_path);
  }
  return stream;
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

bool replace_file(const std::string& temp_path, const std::string& final_path) {
  const bool replaced = std::rename(temp_path.c_str(), final_path.c_str()) == 0;
  end_guard();
  return replaced;
}

bool remove_file(const std::string& path) {
  const bool removed = unlink(path.c_str()) == 0;
  end_guard();
  return removed;
}

std::FILE* share_standard_output() {
  // A duplicate shares the file position and the append flag of standard
  // output, so the array lands where the caller's redirection points.
  return stream_on(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "wb");
}

}  // namespace arraysrc::cli
