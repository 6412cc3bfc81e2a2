// The fixed sequence of the run, once, from the arguments to the new archive.
#include "driver/run_sequence.h"

#include "driver/entry.h"
#include "driver/exit_handlers.h"

void run_codlgen(int argc, char* argv[]) {
  enter_run(argc, argv);
  normal_exit(0);
}
