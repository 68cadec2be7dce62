/*
 * Launches the tool on POSIX by forking a child that sends its standard output and error into
 * per-run temporary files before exec. finish then polls for the child's exit and collects those
 * files. start and finish share a started_run holding the pid, both paths and the time limit;
 * finish reaps the child and deletes the files, so each started run needs it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "test_support.h"
#include "tool_runner.h"

extern char** environ;

namespace arraysrc::testing {

const std::string& tool_path() {
  static const std::string path = ARRAYSRC_TOOL_PATH;
  return path;
}

started_run start(const std::vector<std::string>& argv, const run_options& options) {
  static int counter = 0;
  // The pid and a per-process counter keep each run's file names apart from other runs and other
  // test processes.
  const std::string stem = utf8(fs::temp_directory_path()) + "/arraysrc_run_" +
                           std::to_string(getpid()) + "_" + std::to_string(++counter);
  started_run run{0, stem + ".out", stem + ".err", options.timeout_seconds};
  const std::string executable = options.executable.empty() ? tool_path() : options.executable;
  std::vector<char*> args;
  // The pointers are taken before fork, so the child allocates nothing for them; an empty argv
  // leaves only the null terminator, so the tool gets no argv[0].
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // putenv puts the string itself into the environment, so the settings are copied into writable
  // storage that lives until execve.
  std::vector<std::string> env = options.env;
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // dup2 leaves descriptors 1 and 2 without close-on-exec, so these copies reach the tool;
    // standard input is inherited unchanged.
    dup2(out, 1);
    dup2(err, 2);
    // Only the standard descriptors reach the tool, as from a shell.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    // The test runner's own dispositions must not leak into the tool.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // A blocked signal mask is inherited across exec, so it is emptied as well.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (std::string& setting : env) putenv(setting.data());
    // Passing environ after the putenv calls gives the tool the inherited environment plus the
    // settings.
    execve(executable.c_str(), args.data(), environ);
    // Reached only when execve fails; _exit skips flushing stdio buffers copied from the parent.
    _exit(127);
  }
  run.id = child;
  return run;
}

outcome finish(started_run& run) {
  const pid_t child = static_cast<pid_t>(run.id);
  int wait_status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  bool killed = false;
  // Polls every 5 ms instead of blocking so the deadline can be checked; after the single SIGKILL
  // it keeps polling until the child is reaped.
  while (waitpid(child, &wait_status, WNOHANG) == 0) {
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome result;
  // A killed run reports -1 even if it had already exited; one ended by a signal gives 128 plus
  // its number, so SIGTERM (15) gives 143.
  result.status = killed ? -1
                  : WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                           : 128 + WTERMSIG(wait_status);
  result.out = read_file(run.out_path);
  result.err = read_file(run.err_path);
  std::error_code ignored;
  fs::remove(run.out_path, ignored);
  fs::remove(run.err_path, ignored);
  return result;
}

outcome run_shell(const std::string& script, const std::vector<std::string>& args,
                  const run_options& options) {
  // With sh -c the word after the script becomes $0, so the tool's path is $0 and args become $1
  // onward.
  std::vector<std::string> argv = {"sh", "-c", script, tool_path()};
  argv.insert(argv.end(), args.begin(), args.end());
  run_options shell = options;
  shell.executable = "/bin/sh";
  return run(argv, shell);
}

void send_signal(const started_run& run, int signal_number) {
  kill(static_cast<pid_t>(run.id), signal_number);
}

pipe_server::pipe_server(const fs::path& dir, std::string content)
    : path_(utf8(dir / "pipe")), content_(std::move(content)) {
  if (mkfifo(path_.c_str(), 0600) != 0) return;
  thread_ = std::thread([this] {
    // Waits for a reader, but not for ever.
    int fd = -1;
    for (int waited = 0; fd < 0 && waited < 30000; waited += 5) {
      // Opening a FIFO for writing without blocking fails until a reader has it open, so this
      // retries every 5 ms for about 30 seconds.
      fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    // Back to blocking, so write waits for the reader instead of failing when the FIFO is full.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const char* next = content_.data();
    std::size_t left = content_.size();
    // write may take only part of what is left; the loop resumes after it and stops on an error.
    while (left > 0) {
      const ssize_t written = write(fd, next, left);
      if (written <= 0) break;
      next += written;
      left -= static_cast<std::size_t>(written);
    }
    close(fd);
    served_ = true;
  });
}

pipe_server::~pipe_server() {
  // With no reader this waits until the thread gives up after about 30 seconds.
  if (thread_.joinable()) thread_.join();
}

std::vector<std::pair<std::string, int>> terminating_signals() {
  return {{"INT", SIGINT},   {"TERM", SIGTERM}, {"HUP", SIGHUP},   {"QUIT", SIGQUIT},
          {"PIPE", SIGPIPE}, {"ALRM", SIGALRM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}};
}

int kill_signal() { return SIGKILL; }

bool running_as_root() { return geteuid() == 0; }

}  // namespace arraysrc::testing
