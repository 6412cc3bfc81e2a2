#include "shared/exit_handlers.h"

#include "shared/fixed_names.h"
#include "platform/platform.h"

// Both handlers run at exit, whatever the outcome, so they report nothing: what cannot be removed
// stays, and the exit status is the one already chosen.

void remove_work_dir() {
  platform::delete_matching_files(WORK_DIR, "*.*");
  platform::remove_directory(WORK_DIR);
}

void remove_response_file() { platform::delete_file(RESPONSE_FILE); }

void normal_exit(int status) { platform::exit_process(status); }
