// The fixed sequence of the run, once, from the arguments to the new archive.
#include "driver/run_sequence.h"

#include "driver/entry.h"
#include "driver/exit_handlers.h"
#include "index/index_files.h"
#include "index/name_checks.h"

void run_codlgen(int argc, char* argv[]) {
  enter_run(argc, argv);
  read_index_files();
  check_index_names();
  normal_exit(0);
}
