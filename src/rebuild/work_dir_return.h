// Entering WORK_DIR, and leaving it before a failure: the exit handlers and every relative name
// assume the starting directory, and standard output must not stay on "NUL".
#pragma once

// Changes the current directory to WORK_DIR and remembers that it is there.
bool enter_work_dir();

// The change back to the starting directory at the normal end of the work there; false when it
// failed, and the run is still in WORK_DIR.
bool leave_work_dir();

// True between enter_work_dir and the return to the starting directory.
bool inside_work_dir();

// Reopens standard output on "CON" when it is on "NUL", then changes the current directory to "..".
void return_from_work_dir();
