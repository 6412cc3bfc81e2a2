// Creating the new archive from the response file, and the end of a complete run.
#include "rebuild/new_archive.h"

#include "shared/archive_paths.h"
#include "shared/archiver_table.h"
#include "shared/exit_handlers.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/paths.h"
#include "shared/path_buffer.h"
#include "shared/run_record.h"
#include "index/index_line.h"
#include "index/line_table.h"
#include "platform/interrupts.h"
#include "platform/platform.h"
#include "rebuild/durable_edition.h"
#include "rebuild/kept_deltas.h"
#include "tools/child_programs.h"

namespace {

PathBuffer new_archive_path;

[[noreturn]] void pack_failed() { fatal_error_with(PROGRAM_FAILED_FORMAT, wr_entry->pack_program); }

// The new archive, the rebuilt members and their directory entries on the disk, and the record
// saying so, before the kept deltas go: from then on the archive is the only copy of the new
// edition.
bool packed_for_good() {
  return flush_new_edition(new_archive_path.c_str()) &&
         record_run_stage(RunStage::packed, new_archive_path.c_str());
}

void run_pack_program() {
  const char* program = wr_entry->pack_path.c_str();
  const char* const argv[] = {program, wr_entry->pack_options, new_archive_path.c_str(),
                              RESPONSE_FILE_ARGUMENT, nullptr};
  // Recorded first: a run killed from here on leaves nothing under the new archive's name.
  if (!record_run_stage(RunStage::packing, new_archive_path.c_str())) pack_failed();
  int status = run_child(program, argv);
  if (status != 0 || platform::pending_interrupt() != 0 || !packed_for_good()) {
    // Nothing had this name before the pack ran, so whatever it left there is its broken work,
    // or, after an interrupt, the work of a run that does not count.
    platform::delete_file(new_archive_path.c_str());
    platform::interrupt_point();
    pack_failed();
  }
}

}  // namespace

void create_new_archive() {
  platform::interrupt_point();
  compose_new_archive_path(new_archive_path, new_lines.slots[TAG_SLOT]);
  if (file_exists(new_archive_path.c_str())) {
    fatal_error_with("%s already exists, aborting", new_archive_path.c_str());
  }
  run_pack_program();
  drop_kept_deltas_at_exit();
  normal_exit(0);
}
