// The working directory and the extraction of the old archive into it.
#include "rebuild/extract_old_archive.h"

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
#include "rebuild/kept_deltas.h"
#include "rebuild/recovery.h"
#include "rebuild/work_dir_return.h"
#include "tools/child_programs.h"

namespace {

constexpr size_t PARENT_PREFIX_LENGTH = sizeof PARENT_DIR_PREFIX - 1;

// The old archive's path, composed and tested from the starting directory.
PathBuffer old_archive_path;

// What the unpack program is handed: it runs inside WORK_DIR, one level below the starting
// directory, so a relative path gets "..\" in front to name the same file there.
FixedText<PROGRAM_PATH_SLOT_SIZE + PARENT_PREFIX_LENGTH> unpack_program_seen_from_work_dir;
FixedText<PATH_BUFFER_SIZE + PARENT_PREFIX_LENGTH> old_archive_seen_from_work_dir;

[[noreturn]] void unable_to_create() { fatal_error(WORK_DIR_FAILURE); }

// WORK_DIR appears with the run's state record beside it, and holds it before anything else.
void make_work_dir() {
  // Another run works here, or a directory of that name is there already: nothing is made.
  if (!starting_directory_is_ours() || platform::entry_exists(WORK_DIR)) unable_to_create();
  if (!begin_run_record()) unable_to_create();
  if (!platform::make_directory(WORK_DIR)) {
    abandon_run_record();
    unable_to_create();
  }
  // Registered only now, so that a "$odl$.wrk" that was there before is never removed.
  platform::register_exit_handler(remove_work_dir);
  if (!move_run_record_into_work_dir()) unable_to_create();
  // Before anything is extracted, so that no member can take its name.
  prepare_kept_deltas();
}

const char* seen_from_work_dir(TextBuffer& out, const char* path) {
  out.clear();
  if (is_relative_path(path)) out.append(PARENT_DIR_PREFIX);
  out.append(path);
  return out.c_str();
}

void run_unpack_program() {
  const char* program = seen_from_work_dir(unpack_program_seen_from_work_dir,
                                           rd_entry->unpack_path.c_str());
  const char* archive = seen_from_work_dir(old_archive_seen_from_work_dir,
                                           old_archive_path.c_str());
  const char* const argv[] = {program, rd_entry->unpack_options, archive, nullptr};
  int status = run_child(program, argv);
  platform::interrupt_point();
  if (status != 0) {
    return_from_work_dir();
    fatal_error_with(PROGRAM_FAILED_FORMAT, rd_entry->unpack_program);
  }
}

}  // namespace

void extract_old_archive() {
  platform::interrupt_point();
  platform::close_all_streams();
  make_work_dir();
  compose_old_archive_path(old_archive_path, old_lines.slots[TAG_SLOT]);
  if (!file_exists(old_archive_path.c_str())) {
    fatal_error_with(CANT_LOCATE_FORMAT, old_archive_path.c_str());
  }
  // Just created, so the change can hardly fail; if it does all the same, the unpack program must
  // not run in the starting directory.
  if (!enter_work_dir()) unable_to_create();
  run_unpack_program();
}
