// The memory policy of child runs. On DOS the system swapped its memory image out to a file while
// a child ran, so that the child had room. A host with virtual memory runs the child in a process
// of its own and there is nothing to release, so the three settings only mark where the run
// changes its policy.
#include "tools/child_programs.h"

void swap_to_current_dir() {}

void disable_child_swapping() {}

void enable_child_swapping() {}
