// The next run after one that was killed where no exit handler could run (SIGKILL, the end of a
// terminal session that takes the process group, a power loss): it finds that run's state record
// (shared/run_record.h) and finishes what the dead run left undone, so that the user's recovery
// is the same command again.
//
// The starting directory is locked for the whole life of a run and of every program it starts
// (platform/directory_lock.h). A record is acted on only while this run holds that lock: then
// neither the run that wrote it nor any program it started is still at work.
#pragma once

// Called once, right after the entry stage, with the starting directory current. Takes the lock.
// When a dead run's record is there, that run's work is undone: every kept delta is put back over
// its rebuilt member, and what it made is removed (a partial new archive, codlgen.rsp, the
// private directories of its stand-ins, WORK_DIR); the run then says so in one line and goes on
// as usual. When the dead run had packed its new archive completely, its clean-up is finished
// instead (the kept deltas dropped, the archive kept), the run says so and ends with status 0.
// Ends the run with "Unable to create working directory" when what was left cannot be mended
// (the record then stays, for a later run). A WORK_DIR without a record is left as it is.
void recover_interrupted_run();

// False when another run holds the starting directory: this one may make nothing there.
bool starting_directory_is_ours();
