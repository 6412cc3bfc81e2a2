// The state record of a run: how far the run has come, kept beside its work, so that the next run
// can tell what a run that was killed left behind and mend it (rebuild/recovery.h).
//
// The record is a small text that is never changed in place: each new version is written under
// a draft name, flushed to the disk and renamed over the old one, so a crash at any moment leaves
// the old version or the new one, whole. It lies in the starting directory only while WORK_DIR is
// being made (before anything is in it) and while it is being removed (after everything else in
// it is gone), and in WORK_DIR the rest of the time: from the moment WORK_DIR appears until the
// moment it is gone, one of the two places holds a record.
#pragma once

#include "shared/path_buffer.h"

enum class RunStage {
  started,        // WORK_DIR made: members may be extracted, deltas kept and members rebuilt
  response_file,  // codlgen.rsp may exist
  packing,        // the new archive's name was free, and the pack program may have run
  packed,         // the new archive is complete and, with every rebuilt member, on the disk
};

// Whether a record of the stage names the new archive.
constexpr bool stage_names_archive(RunStage stage) {
  return stage == RunStage::packing || stage == RunStage::packed;
}

struct RunRecord {
  RunStage stage = RunStage::started;
  PathBuffer new_archive;  // from packing on: the new archive's path as composed
};

// Writes the first record, in the starting directory, before WORK_DIR is made.
bool begin_run_record();

// Moves the record into WORK_DIR, which has just been made and is still empty.
bool move_run_record_into_work_dir();

// WORK_DIR could not be made: the record is removed again.
void abandon_run_record();

// Replaces the record in WORK_DIR by one of the stage; new_archive is the new archive's path from
// packing on. When that fails, the stage before is written back where that can be done.
bool record_run_stage(RunStage stage, const char* new_archive = nullptr);

// The end of WORK_DIR, in place of its plain removal, once its ordinary files are gone. When only
// the record is left, the record is moved out, WORK_DIR is removed, and then the record. When
// kept deltas are left (some could not be put back), everything stays, the record too, so that
// the next run can put them back. When anything else is left, the record is removed and WORK_DIR
// stays with what it holds. Without a record, WORK_DIR is only removed.
void remove_work_dir_and_record();

// Moves the record out of WORK_DIR, removes WORK_DIR, then the record: WORK_DIR must hold nothing
// else. False when WORK_DIR stays, and with it the record.
bool remove_record_and_work_dir();

// Reads the record at path; false when the file is none (missing, not made by codlgen, or made
// by another version of it).
bool read_run_record(const char* path, RunRecord& record);
