#include "shared/exit_handlers.h"

#include "shared/fixed_names.h"
#include "shared/run_record.h"
#include "platform/platform.h"

// Both handlers run at exit, whatever the outcome, so they report nothing: what cannot be removed
// stays, and the exit status is the one already chosen.

void remove_work_dir() {
  platform::delete_matching_files(WORK_DIR, "*.*");
  // The directory goes with the run's state record, which goes last.
  remove_work_dir_and_record();
}

void remove_response_file() { platform::delete_file(RESPONSE_FILE); }

void normal_exit(int status) { platform::exit_process(status); }
