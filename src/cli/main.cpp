/*
 * Prepares the process, then hands its arguments, as UTF-8, to the command-line driver, whose
 * result is the exit status.
 */
#include "cli/driver.h"
#include "files/file_system.h"

int main(int argc, char* argv[]) {
  arraysrc::files::prepare_process();
  return arraysrc::cli::run(arraysrc::files::utf8_arguments(argc, argv));
}
