// The two exit handlers and the normal end of the process.
#pragma once

// Empties WORK_DIR of its ordinary files and removes it, relative to the current directory, with
// the run's state record (shared/run_record.h).
void remove_work_dir();

// Deletes the response file in the current directory.
void remove_response_file();

// Runs the registered exit handlers, last registered first, closes every stream and ends the
// process; the parent sees the low 8 bits of status.
[[noreturn]] void normal_exit(int status);
