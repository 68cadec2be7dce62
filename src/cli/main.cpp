#include "cli/driver.h"
#include "cli/file_system.h"

int main(int argc, char* argv[]) {
  arraysrc::cli::prepare_process();
  return arraysrc::cli::run(arraysrc::cli::utf8_arguments(argc, argv));
}
