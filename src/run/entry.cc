#include "run/entry.h"

#include "shared/archiver_table.h"
#include "shared/fatal_error.h"
#include "shared/run_arguments.h"
#include "run/usage.h"
#include "platform/ascii_case.h"
#include "tools/child_programs.h"

namespace {

constexpr int ARGUMENTS_NEEDED = 3;

// The row whose type the argument names; otherwise the run ends naming the argument in upper case.
ArchiverEntry* select_entry(char* argument) {
  int row = find_archive_type(argument);
  if (row < 0) {
    upper_case_in_place(argument);
    fatal_error_with("%s is not a valid archive type", argument);
  }
  return &archiver_table[row];
}

// Locates a program and copies its path into the slot at once, since the next search overwrites
// it. A path that does not fit the slot could not be run as found, so it counts as not found;
// with the search's candidates no longer than a slot it cannot happen.
static_assert(PATH_CANDIDATE_LENGTH < PROGRAM_PATH_SLOT_SIZE);
void locate_into(const char* program, TextBuffer& slot) {
  const char* found = locate_on_path(program);
  if (found == nullptr || !slot.assign(found)) fatal_error_with(CANT_LOCATE_FORMAT, program);
}

void locate_programs(ArchiverEntry& entry) {
  locate_into(entry.unpack_program, entry.unpack_path);
  locate_into(entry.pack_program, entry.pack_path);
}

}  // namespace

void enter_run(int argc, char* argv[]) {
  old_codl_dir = argc > 3 ? argv[3] : nullptr;
  swap_to_current_dir();
  if (argc < ARGUMENTS_NEEDED + 1) show_usage();
  rd_entry = select_entry(argv[1]);
  locate_programs(*rd_entry);
  wr_entry = select_entry(argv[2]);
  locate_programs(*wr_entry);
}
