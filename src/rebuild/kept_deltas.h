// The delta files that rebuilt members replace, kept until the run is complete, so that a run
// that fails or is interrupted leaves the update package as it was.
//
// Each delta gets a second name in KEPT_DELTAS_DIR (inside WORK_DIR, made before the old archive
// is extracted, so no member can take its place), under the member's own name, before the
// rebuilt member takes the delta's name. An exit handler, registered with the directory and so
// run before remove_work_dir, then either drops the kept names (complete run) or puts every
// delta back over its rebuilt member. A delta that cannot be put back stays where it is kept,
// and the error stream says so.
#pragma once

#include "shared/fixed_names.h"

// The directory (KEPT_DELTAS_NAME) seen from the starting directory.
inline constexpr auto KEPT_DELTAS_DIR_NAME = joined(WORK_DIR_PREFIX_NAME.text, KEPT_DELTAS_NAME);
constexpr const char* KEPT_DELTAS_DIR = KEPT_DELTAS_DIR_NAME.text;

// Makes KEPT_DELTAS_DIR and registers the handler; the starting directory is current and WORK_DIR
// has just been made. Ends the run with "Unable to create working directory" when it cannot.
void prepare_kept_deltas();

// With WORK_DIR current: keeps the delta file of the member (a hard link, or where the file
// system has none, a complete copy). False when it cannot be kept; nothing is recorded then.
bool keep_delta(const char* member);

// The run is complete: at exit the kept deltas are dropped instead of put back.
void drop_kept_deltas_at_exit();

// For the deltas that a run which ended without its exit handlers left kept, by the names found
// in KEPT_DELTAS_DIR, with the starting directory current: puts each back over its rebuilt
// member or, when that run was complete, drops it, and removes KEPT_DELTAS_DIR. False when
// anything stays there; a delta that cannot be put back is named on the error stream.
bool restore_deltas_left_kept(bool run_was_complete);
