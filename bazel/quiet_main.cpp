// The tool as arraysrc_embed runs it in a Bazel action: the same conversion
// and messages, with the two progress lines sent to the null device, since
// they don't belong in a build's output. A Bazel action can't redirect
// standard output without a shell, and needing no shell is what lets the
// action run on Windows hosts too.
#include "cli/driver.h"
#include "cli/file_system.h"

int main(int argc, char* argv[]) {
  arraysrc::cli::prepare_process();
  arraysrc::cli::discard_standard_output();
  return arraysrc::cli::run(arraysrc::cli::utf8_arguments(argc, argv));
}
