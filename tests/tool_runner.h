// Runs the built tool from the end-to-end tests, with standard output and
// error captured, on POSIX and on Windows alike.
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace arraysrc::testing {

namespace fs = std::filesystem;

struct outcome {
  int status = -1;  // exit status; 128 + the signal that ended it; -1 if it never ended
  std::string out;
  std::string err;
};

struct run_options {
  std::string executable;             // the tool itself when empty
  std::vector<std::string> env;       // NAME=value settings added for the run
  int timeout_seconds = 120;          // a run that takes longer is killed
};

/// The path of the tool under test.
const std::string& tool_path();

/// A run started in the background.
struct started_run {
  long long id = 0;  // process id or handle
  std::string out_path;
  std::string err_path;
  int timeout_seconds = 120;
};

/// Starts `argv` (argv[0] is only the name the program is given). An empty
/// `argv` hands it no arguments at all, not even a name.
started_run start(const std::vector<std::string>& argv, const run_options& options = {});

/// Waits for a started run (killing it past its time) and collects its outcome.
outcome finish(started_run& run);

/// Starts `argv` and waits for it.
inline outcome run(const std::vector<std::string>& argv, const run_options& options = {}) {
  started_run started = start(argv, options);
  return finish(started);
}

/// Runs a shell script with the tool's path as $0 and `args` as $1 ... (POSIX).
outcome run_shell(const std::string& script, const std::vector<std::string>& args = {},
                  const run_options& options = {});

/// Sends `signal_number` to a started run (POSIX).
void send_signal(const started_run& run, int signal_number);

/// The signals that end a process unless caught, by name, and SIGKILL (POSIX;
/// none on Windows).
std::vector<std::pair<std::string, int>> terminating_signals();
int kill_signal();

/// True when the tests run with root's rights (POSIX).
bool running_as_root();

#if defined(_WIN32)
inline constexpr bool on_windows = true;
#else
inline constexpr bool on_windows = false;
#endif

/// Skips a test that has no meaning on Windows, saying why.
#define SKIP_ON_WINDOWS(reason) \
  if (::arraysrc::testing::on_windows) GTEST_SKIP() << "not on Windows: " << reason

/// Serves `content` once, from a thread, through a pipe that a path names: a
/// FIFO in `dir` on POSIX, a named pipe on Windows. An input that can't be
/// positioned, on either.
class pipe_server {
 public:
  pipe_server(const fs::path& dir, std::string content);
  ~pipe_server();
  pipe_server(const pipe_server&) = delete;
  pipe_server& operator=(const pipe_server&) = delete;

  /// The path a reader opens.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string content_;
  std::atomic<bool> served_{false};
  std::thread thread_;
};

/// Names in `dir` other than `keep`: what a run left behind.
inline std::vector<std::string> leftovers(const fs::path& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = utf8(entry.path().filename());
    bool kept = false;
    for (const std::string& k : keep) kept = kept || k == name;
    if (!kept) left.push_back(name);
  }
  return left;
}

/// A fresh folder for one test, removed after it.
class scratch_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    dir = fs::temp_directory_path() / ("arraysrc_test_" + std::to_string(seed()) + std::to_string(seed()));
    ASSERT_TRUE(fs::create_directory(dir));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }
  std::string path(const std::string& name) const { return utf8(dir / from_utf8(name)); }

  fs::path dir;
};

}  // namespace arraysrc::testing
