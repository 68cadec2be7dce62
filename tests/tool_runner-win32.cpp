/*
 * Launches the tool on Windows with CreateProcessW, passing it a quoted command line, an
 * environment block made of the caller's own plus the run's settings, and inheritable file handles
 * for its standard streams. start stores the process handle in started_run; finish waits on that
 * handle, reads the captured files and deletes them. Signals and the POSIX shell have no
 * counterpart here, so those entry points do nothing or report none. pipe_server serves its
 * content from a thread through a single-instance named pipe.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "test_support.h"
#include "tool_runner.h"

namespace arraysrc::testing {
namespace {

std::wstring wide(const std::string& text) { return from_utf8(text).wstring(); }

// One argument quoted the way CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(const std::wstring& argument) {
  // An argument with no blank, tab, newline, vertical tab or quote passes unchanged; an empty one
  // is still quoted so it survives as an empty argument.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      // Backslashes are only counted here, since how many to write depends on the character after
      // them.
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, L'\\');
  return result + L"\"";
}

// The caller's environment with `settings` added, each replacing a variable
// of the same name.
std::wstring environment_with(const std::vector<std::string>& settings) {
  std::vector<std::wstring> added;
  for (const std::string& setting : settings) added.push_back(wide(setting));
  auto name_of = [](const std::wstring& entry) {
    // The search for '=' starts at index 1, so a name that begins with '=' keeps it. Names are
    // uppercased because Windows matches environment names regardless of case.
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    return name;
  };
  std::wstring block;
  wchar_t* current = GetEnvironmentStringsW();
  // The block is a run of NUL-terminated entries, ended by an empty one.
  for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
    bool replaced = false;
    for (const std::wstring& setting : added) replaced = replaced || name_of(setting) == name_of(entry);
    if (!replaced) block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(current);
  // The added settings come after the kept entries, and the final extra NUL closes the block.
  for (const std::wstring& setting : added) block.append(setting).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

HANDLE inheritable_file(const std::string& path, DWORD access, DWORD disposition) {
  // The handle is marked inheritable, so CreateProcessW, told to inherit handles, passes it on to
  // the tool.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

const std::string& tool_path() {
  static const std::string path = ARRAYSRC_TOOL_PATH;
  return path;
}

started_run start(const std::vector<std::string>& argv, const run_options& options) {
  static int counter = 0;
  const std::string stem = utf8(fs::temp_directory_path() / ("arraysrc_run_" + std::to_string(GetCurrentProcessId()) +
                                                             "_" + std::to_string(++counter)));
  started_run run{0, stem + ".out", stem + ".err", options.timeout_seconds};
  const std::string executable = options.executable.empty() ? tool_path() : options.executable;
  std::wstring command_line;
  for (const std::string& argument : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted(wide(argument));
  }
  std::wstring environment = environment_with(options.env);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Standard input is the NUL device, so the tool reads an empty input; the two output files are
  // created or truncated.
  startup.hStdInput = inheritable_file("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = inheritable_file(run.out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = inheritable_file(run.err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's writable buffer. The
  // environment block is wide, hence CREATE_UNICODE_ENVIRONMENT.
  const BOOL created = CreateProcessW(wide(executable).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
  // The tool holds its own copies of these handles, so the test's copies are closed whether or not
  // the process was created.
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (created) {
    CloseHandle(process.hThread);
    // If creation failed, id stays 0 and finish only reads the empty files, leaving status at -1.
    run.id = reinterpret_cast<long long>(process.hProcess);
  }
  return run;
}

outcome finish(started_run& run) {
  outcome result;
  const HANDLE process = reinterpret_cast<HANDLE>(run.id);
  if (process != nullptr) {
    // The limit is in seconds and the wait in milliseconds, so 120 becomes 120000.
    if (WaitForSingleObject(process, static_cast<DWORD>(run.timeout_seconds) * 1000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process, &code);
      result.status = static_cast<int>(code);
    } else {
      // On timeout the process is terminated and waited for, so its files are complete before they
      // are read; status keeps its -1.
      TerminateProcess(process, 1);
      WaitForSingleObject(process, INFINITE);
    }
    CloseHandle(process);
  }
  result.out = read_file(run.out_path);
  result.err = read_file(run.err_path);
  std::error_code ignored;
  fs::remove(from_utf8(run.out_path), ignored);
  fs::remove(from_utf8(run.err_path), ignored);
  return result;
}

outcome run_shell(const std::string&, const std::vector<std::string>&, const run_options&) {
  outcome none;
  none.err = "no POSIX shell on Windows";
  return none;
}

void send_signal(const started_run&, int) {}

pipe_server::pipe_server(const fs::path&, std::string content) : content_(std::move(content)) {
  static int counter = 0;
  // The name lives in the pipe namespace, so dir is unused; the process id and counter keep names
  // apart.
  path_ = "\\\\.\\pipe\\arraysrc-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  // One instance, outbound only, in byte mode, with 64 KiB buffers.
  const HANDLE pipe = CreateNamedPipeW(wide(path_).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                       65536, 65536, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return;
  thread_ = std::thread([this, pipe] {
    // ERROR_PIPE_CONNECTED means the reader connected before ConnectNamedPipe was called, which
    // counts as a connection.
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD written = 0;
      for (std::size_t at = 0; at < content_.size(); at += written) {
        // Each write is at most 64 KiB, the pipe's buffer size.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content_.size() - at, 65536));
        if (!WriteFile(pipe, content_.data() + at, piece, &written, nullptr) || written == 0) break;
      }
      // Waits until the reader has taken everything written, so closing the pipe does not drop
      // unread data.
      FlushFileBuffers(pipe);
    }
    CloseHandle(pipe);
    // Set even when no connection was made, which spares the destructor from connecting.
    served_ = true;
  });
}

pipe_server::~pipe_server() {
  // A reader that never came: connect as one, so the server thread ends.
  if (!served_ && thread_.joinable()) {
    const HANDLE client = CreateFileW(wide(path_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) {
      char sink[65536];
      DWORD got = 0;
      while (ReadFile(client, sink, sizeof sink, &got, nullptr) && got > 0) {
      }
      CloseHandle(client);
    }
  }
  if (thread_.joinable()) thread_.join();
}

// Windows has no such signals, so the list is empty and kill_signal returns 0.
std::vector<std::pair<std::string, int>> terminating_signals() { return {}; }

int kill_signal() { return 0; }

bool running_as_root() { return false; }

}  // namespace arraysrc::testing
