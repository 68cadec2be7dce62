#include <csignal>

#include "cli/driver.h"

int main(int argc, char* argv[]) {
  // Past a file-size limit, a write should fail and let the tool clean up
  // after itself rather than kill the process over a half-written file.
  std::signal(SIGXFSZ, SIG_IGN);
  return arraysrc::cli::run(argc, argv);
}
