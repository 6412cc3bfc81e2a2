#include "run/interrupted_run.h"

#include "rebuild/work_dir_return.h"
#include "platform/interrupts.h"
#include "platform/platform.h"

namespace {

// Runs at a safe point of the run. The exit handlers name their targets from the starting
// directory and delete files that may still be open (a member being checked), so both are set
// right first.
void stop_interrupted_run() {
  if (inside_work_dir()) return_from_work_dir();
  platform::close_all_streams();
  platform::end_by_interrupt();
}

}  // namespace

void catch_interrupts_of_run() { platform::catch_interrupts(stop_interrupted_run); }
