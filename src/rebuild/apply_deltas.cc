// Rebuilding every changed member from its delta file with the delta applier.
#include "rebuild/apply_deltas.h"

#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "shared/path_buffer.h"
#include "shared/scratch_buffer.h"
#include "index/index_line.h"
#include "index/line_table.h"
#include "platform/interrupts.h"
#include "platform/platform.h"
#include "rebuild/kept_deltas.h"
#include "rebuild/rebuilt_members.h"
#include "rebuild/work_dir_return.h"
#include "tools/child_programs.h"

namespace {

// The delta file in the starting directory, seen from WORK_DIR; after the member's turn it names
// the rebuilt member.
PathBuffer delta_path;

[[noreturn]] void fail_in_work_dir(const char* format) {
  return_from_work_dir();
  fatal_error_with(format, delta_path.c_str());
}

// "rename($$$.$$$, NAME) failed", the applier's output named once.
constexpr auto RENAME_FAILED = joined("rename(", APPLIER_OUTPUT, ", %s) failed");

void apply_delta(const char* line) {
  const char* member = rebuilt_member(scratch_buffer, line);
  if (member == nullptr) return;
  cut_name_field(delta_path, PARENT_DIR_PREFIX, line, NDX_NAME_COLUMN);
  platform::print_err("Applying deltas to: %s\n", member);

  const char* const argv[] = {APPLIER_NAME, member, APPLIER_OUTPUT, delta_path.c_str(), nullptr};
  int status = run_child_path(APPLIER_FILE, argv);
  platform::interrupt_point();
  if (status != 0) fail_in_work_dir("MENDO(%s) failed");
  // The delta is kept under a second name until the run is complete; then the rebuilt member
  // replaces it in one atomic step, so that when that fails the delta file is still there.
  if (!keep_delta(member) || !platform::rename_replace(APPLIER_OUTPUT, delta_path.c_str())) {
    fail_in_work_dir(RENAME_FAILED.text);
  }
}

}  // namespace

void apply_deltas() {
  disable_child_swapping();
  // The applier inherits standard output; what it prints there is discarded.
  platform::reopen_stdout("NUL");
  for (int i = 0; i <= last_usable_slot(ndx_lines); ++i) {
    platform::interrupt_point();
    apply_delta(ndx_lines.slots[i]);
  }
  platform::reopen_stdout("CON");
  enable_child_swapping();
  // Every later name is relative to the starting directory: a run that cannot get back there
  // must stop, and its working directory stays, out of the exit handlers' reach.
  if (!leave_work_dir()) fatal_error("Unable to return to the starting directory");
}
