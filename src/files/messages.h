// What every program says when a file fails it, and with which status: the
// messages and exit statuses the command line and the build rules' program
// share.
#pragma once

#include <string>
#include <vector>

#include "files/input_file.h"

namespace arraysrc::files {

enum exit_status : int {
  status_success = 0,
  status_usage = 1,              // wrong arguments
  status_input_not_opened = 2,   // InFile can't be opened (or is a directory)
  status_output_not_opened = 3,  // an output can't be opened (or is the input itself)
  status_io_failed = 4,          // a read or write failed after both were opened
};

/// The invocation name to print: arguments[0], or `fallback` when the
/// caller passed none (the kernel may hand over an empty argv[0]).
std::string program_name(const std::vector<std::string>& arguments, const char* fallback);

/// Prints "<program>: <what>" on standard error for arguments refused;
/// returns status_usage.
int refuse(const std::string& program, const std::string& what);

/// Prints "<program>: <message>: <path>" on standard error; returns `status`.
int fail(const std::string& program, const char* message, const std::string& path, int status);

/// Opens and measures `path` into `input`. Returns status_success, or prints
/// why it failed and returns that status.
int open_input_or_fail(const std::string& program, const std::string& path, input_file& input);

/// What `open_input` of `path` into `input` gave: status_success, or the
/// message printed for its failure and that status.
int input_failure(const std::string& program, const std::string& path, input_result result, const input_file& input);

}  // namespace arraysrc::files
