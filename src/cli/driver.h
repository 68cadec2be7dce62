// The command line: arguments, messages, exit statuses, the sequence of steps.
#pragma once

#include <string>
#include <vector>

namespace arraysrc::cli {

enum exit_status : int {
  status_success = 0,
  status_usage = 1,              // not exactly three arguments
  status_input_not_opened = 2,   // InFile can't be opened (or is a directory)
  status_output_not_opened = 3,  // OutFile can't be opened (or is the input itself)
  status_io_failed = 4,          // a read or write failed after both were opened
};

/// Converts arguments[1] into array source in arguments[2] named
/// arguments[3], printing the progress lines and any failure message.
/// Returns the exit status; a failed run leaves OutFile as it was.
int run(const std::vector<std::string>& arguments);

}  // namespace arraysrc::cli
