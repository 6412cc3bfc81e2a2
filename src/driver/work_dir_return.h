// Leaving WORK_DIR before a failure: the exit handlers and every relative name assume the starting
// directory, and standard output must not stay on "NUL".
#pragma once

// Reopens standard output on "CON" when it is on "NUL", then changes the current directory to "..".
void return_from_work_dir();
