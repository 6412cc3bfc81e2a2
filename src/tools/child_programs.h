// The child-program service: finding programs and running them one at a time.
#pragma once

#include <cstdint>

// The path under which a program file is found: the name itself when the current directory has an
// entry of that name, else the first existing candidate along PATH; null for none. A result found
// along PATH lies in a buffer that the next call overwrites.
const char* locate_on_path(const char* name);

// Runs the program file (argv[0] its own name, null-terminated) and waits for it. Returns the
// child's exit code in the low 8 bits and its termination type in the high 8 bits, or -1 when no
// child started. run_child searches no PATH; run_child_path tries PATH when the file is not found.
int16_t run_child(const char* path, const char* const argv[]);
int16_t run_child_path(const char* path, const char* const argv[]);

// The memory policy while children run. No memory needs releasing on this host, so they do
// nothing.
void swap_to_current_dir();
void disable_child_swapping();
void enable_child_swapping();
