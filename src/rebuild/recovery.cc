#include "rebuild/recovery.h"

#include <cstring>

#include "shared/dos_names.h"
#include "shared/exit_handlers.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/run_record.h"
#include "platform/directory_entries.h"
#include "platform/directory_lock.h"
#include "platform/platform.h"
#include "rebuild/kept_deltas.h"

namespace {

// "XXXXXX" of mkdtemp: the stand-ins make their private directories so.
constexpr size_t STANDIN_DIR_SUFFIX_LENGTH = 6;
constexpr const char* NEW_ARCHIVE_DIR_PREFIX = ".\\";

platform::DirectoryLock lock = platform::DirectoryLock::unavailable;

[[noreturn]] void cannot_mend() { fatal_error(WORK_DIR_FAILURE); }

void report(const RunRecord& record) {
  if (record.stage == RunStage::packed) {
    platform::print_out("Finished the clean-up of an interrupted run; %s is complete\n",
                        record.new_archive.c_str());
    normal_exit(0);
  }
  platform::print_out("Recovered the update package from an interrupted run\n");
}

// A new archive's path as the run composes it: in the starting directory, a name that may be a
// path's last component. A record that names anything else is not acted on.
bool is_new_archive_path(const char* path) {
  size_t prefix = std::strlen(NEW_ARCHIVE_DIR_PREFIX);
  return std::strncmp(path, NEW_ARCHIVE_DIR_PREFIX, prefix) == 0 && path[prefix] != '\0' &&
         is_valid_member_name(path + prefix);
}

bool is_private_dir_of_standin(const char* name) {
  size_t prefix = std::strlen(STANDIN_DIR_PREFIX);
  if (std::strncmp(name, STANDIN_DIR_PREFIX, prefix) != 0) return false;
  const char* suffix = name + prefix;
  if (std::strlen(suffix) != STANDIN_DIR_SUFFIX_LENGTH) return false;
  for (; *suffix != '\0'; ++suffix) {
    char c = *suffix;
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

// The visitors below note in their context whether anything stayed.
bool remove_private_dir_of_standin(const char* name, void* context) {
  if (is_private_dir_of_standin(name) && !platform::remove_entry(".", name)) *static_cast<bool*>(context) = true;
  return true;
}

bool remove_unless_record(const char* name, void* context) {
  if (std::strcmp(name, RUN_RECORD) != 0 && !platform::remove_entry(WORK_DIR, name))
    *static_cast<bool*>(context) = true;
  return true;
}

// The dead run had removed everything else already: WORK_DIR, if it is there, is empty.
void finish_removal(const RunRecord& record) {
  // A WORK_DIR that holds anything was not that run's; it is left to the usual refusal.
  if (platform::entry_exists(WORK_DIR) && !platform::remove_directory(WORK_DIR)) return;
  platform::delete_file(RUN_RECORD);
  report(record);
}

// The dead run's work as its record describes it.
void undo_work(const RunRecord& record) {
  bool packed = record.stage == RunStage::packed;
  if (stage_names_archive(record.stage) && !is_new_archive_path(record.new_archive.c_str())) cannot_mend();
  if (!restore_deltas_left_kept(packed)) cannot_mend();
  if (record.stage != RunStage::started) platform::delete_file(RESPONSE_FILE);
  bool stayed = false;
  if (stage_names_archive(record.stage)) {
    // Nothing had the new archive's name before that run packed: what is there now is its work.
    if (!packed) platform::delete_file(record.new_archive.c_str());
    // The pack program's stand-in makes its private directory beside the new archive.
    platform::list_entries(".", remove_private_dir_of_standin, &stayed);
  }
  // Everything else in WORK_DIR is that run's: the old members, the applier's output, the
  // stand-ins' private directories, a record's draft.
  platform::list_entries(WORK_DIR, remove_unless_record, &stayed);
  if (stayed || !remove_record_and_work_dir()) cannot_mend();
  report(record);
}

}  // namespace

void recover_interrupted_run() {
  lock = platform::lock_current_directory();
  if (lock != platform::DirectoryLock::held) return;
  // A first record that was never finished: nothing was made after it.
  if (platform::entry_exists(RUN_RECORD_DRAFT)) platform::delete_file(RUN_RECORD_DRAFT);
  RunRecord record;
  if (read_run_record(RUN_RECORD, record)) {
    finish_removal(record);
  } else if (read_run_record(WORK_DIR_RUN_RECORD, record)) {
    undo_work(record);
  }
}

bool starting_directory_is_ours() { return lock != platform::DirectoryLock::taken; }
