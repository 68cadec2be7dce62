// The command line: arguments, opening and measuring, messages, exit statuses.
#pragma once

namespace arraysrc::cli {

enum exit_status : int {
  status_success = 0,
  status_usage = 1,              // not exactly three arguments
  status_input_not_opened = 2,   // InFile can't be opened (or is a directory)
  status_output_not_opened = 3,  // OutFile can't be opened (or is the input itself)
  status_io_failed = 4,          // a read or write failed after both were opened
};

/// Converts argv[1] into array source in argv[2] named argv[3], printing the
/// progress lines and any failure message. Returns the exit status; on
/// failure no partial output file is left behind.
int run(int argc, char* argv[]);

}  // namespace arraysrc::cli
