#include "rebuild/kept_deltas.h"

#include <cstring>

#include "shared/dos_names.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/path_buffer.h"
#include "index/line_table.h"
#include "platform/directory_entries.h"
#include "platform/file_links.h"
#include "platform/platform.h"
#include "rebuild/work_dir_return.h"

namespace {

// The prefixes that name a kept delta seen from WORK_DIR and from the starting directory, and a
// member's delta seen from WORK_DIR.
constexpr auto KEPT_FROM_WORK_DIR_NAME = joined(KEPT_DELTAS_NAME, "\\");
constexpr auto KEPT_FROM_START_NAME = joined(KEPT_DELTAS_DIR_NAME.text, "\\");
constexpr const char* KEPT_FROM_WORK_DIR = KEPT_FROM_WORK_DIR_NAME.text;
constexpr const char* KEPT_FROM_START = KEPT_FROM_START_NAME.text;
constexpr const char* DELTA_FROM_WORK_DIR = PARENT_DIR_PREFIX;
// A copy is made under the applier's output name in the directory, and renamed once complete, so
// that every file kept under a member's name is a whole delta, even after a run killed while
// copying.
constexpr auto COPY_IN_PROGRESS_NAME = joined(KEPT_FROM_WORK_DIR_NAME.text, APPLIER_OUTPUT);
constexpr auto COPY_IN_PROGRESS_FROM_START_NAME = joined(KEPT_FROM_START_NAME.text, APPLIER_OUTPUT);
constexpr const char* COPY_IN_PROGRESS = COPY_IN_PROGRESS_NAME.text;
constexpr const char* COPY_IN_PROGRESS_FROM_START = COPY_IN_PROGRESS_FROM_START_NAME.text;
constexpr size_t MEMBER_NAME_SIZE = 13;

// At most one delta per index line.
FixedText<MEMBER_NAME_SIZE> kept_members[MAX_INDEX_SLOTS];
int kept_count = 0;
bool run_complete = false;

PathBuffer kept_path;
PathBuffer delta_path;

// The path of a member's file in a directory (given with its separator); null when it does not
// fit, which a member name of at most 12 characters never does.
const char* compose(PathBuffer& out, const char* dir, const char* member) {
  out.clear();
  if (!out.append(dir) || !out.append(member)) return nullptr;
  return out.c_str();
}

bool copy_delta(const char* delta, const char* kept) {
  if (platform::copy_file(delta, COPY_IN_PROGRESS) && platform::rename_no_replace(COPY_IN_PROGRESS, kept))
    return true;
  platform::delete_file(COPY_IN_PROGRESS);
  return false;
}

// Where the kept deltas and the members are seen from: the starting directory, as for every exit
// handler, unless the run could not get back from WORK_DIR.
struct Place {
  const char* kept_dir_itself;
  const char* kept_dir;
  const char* member_dir;
};

constexpr Place FROM_START = {KEPT_DELTAS_DIR, KEPT_FROM_START, ""};
constexpr Place FROM_WORK_DIR = {KEPT_DELTAS_NAME, KEPT_FROM_WORK_DIR, DELTA_FROM_WORK_DIR};

// Puts the kept delta of the member back over the rebuilt member, or drops it; false when it
// stays kept.
bool put_back_one(const Place& here, const char* member, bool drop) {
  const char* kept = compose(kept_path, here.kept_dir, member);
  const char* rebuilt = compose(delta_path, here.member_dir, member);
  if (kept == nullptr || rebuilt == nullptr) return false;
  if (drop) return platform::delete_file(kept);
  // One atomic step, which also removes the rebuilt member.
  if (!platform::rename_replace(kept, rebuilt)) {
    platform::print_err("Can't put back %s: its delta file is kept as %s%s\n", member, KEPT_FROM_START,
                        member);
    return false;
  }
  // When the member was never rebuilt, both names are the same file, and a rename between two
  // names of one file leaves both.
  platform::delete_file(kept);
  return true;
}

void put_back_deltas() {
  const Place& here = inside_work_dir() ? FROM_WORK_DIR : FROM_START;
  while (kept_count > 0) put_back_one(here, kept_members[--kept_count].c_str(), run_complete);
  // Stays, and with it WORK_DIR, while it holds a delta that could not be put back.
  platform::remove_directory(here.kept_dir_itself);
}

// A name that keep_delta could have given a kept delta: a member's, as the index files allow it.
bool could_be_kept_delta(const char* name) {
  return name[0] != '\0' && std::strlen(name) < MEMBER_NAME_SIZE && is_valid_member_name(name);
}

struct Restoring {
  bool drop;
  bool all_restored = true;
};

bool restore_one(const char* name, void* context) {
  Restoring& restoring = *static_cast<Restoring*>(context);
  // An unfinished copy: the delta it was made from was never replaced.
  if (std::strcmp(name, APPLIER_OUTPUT) == 0) {
    restoring.all_restored &= platform::delete_file(COPY_IN_PROGRESS_FROM_START);
  } else if (!could_be_kept_delta(name) || !put_back_one(FROM_START, name, restoring.drop)) {
    restoring.all_restored = false;
  }
  return true;
}

}  // namespace

void prepare_kept_deltas() {
  if (!platform::make_directory(KEPT_DELTAS_DIR)) fatal_error(WORK_DIR_FAILURE);
  platform::register_exit_handler(put_back_deltas);
}

bool keep_delta(const char* member) {
  if (kept_count == MAX_INDEX_SLOTS) return false;
  const char* delta = compose(delta_path, DELTA_FROM_WORK_DIR, member);
  const char* kept = compose(kept_path, KEPT_FROM_WORK_DIR, member);
  if (delta == nullptr || kept == nullptr) return false;
  if (!platform::link_file(delta, kept) && !copy_delta(delta, kept)) return false;
  kept_members[kept_count++].assign(member);
  return true;
}

void drop_kept_deltas_at_exit() { run_complete = true; }

bool restore_deltas_left_kept(bool run_was_complete) {
  if (!platform::entry_exists(KEPT_DELTAS_DIR)) return true;
  Restoring restoring{run_was_complete};
  if (!platform::list_entries(KEPT_DELTAS_DIR, restore_one, &restoring)) return false;
  return restoring.all_restored && platform::remove_directory(KEPT_DELTAS_DIR);
}
