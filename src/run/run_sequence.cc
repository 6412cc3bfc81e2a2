// The fixed sequence of the run, once, from the arguments to the new archive.
#include "run/run_sequence.h"

#include "run/entry.h"
#include "shared/exit_handlers.h"
#include "run/interrupted_run.h"
#include "index/index_files.h"
#include "index/name_checks.h"
#include "index/validate_members.h"
#include "rebuild/apply_deltas.h"
#include "rebuild/extract_old_archive.h"
#include "rebuild/new_archive.h"
#include "rebuild/recovery.h"
#include "rebuild/response_file.h"
#include "platform/platform.h"

void run_codlgen(int argc, char* argv[]) {
  platform::fill_closed_standard_streams();
  catch_interrupts_of_run();
  enter_run(argc, argv);
  // Must precede the reading of the index files and the extraction: a killed run may have left
  // rebuilt members in place of their delta files, and its WORK_DIR behind.
  recover_interrupted_run();
  read_index_files();
  check_index_names();
  extract_old_archive();
  apply_deltas();
  validate_members();
  write_response_file();
  // Ends the process through normal_exit, so no step can follow it.
  create_new_archive();
}
