#pragma once

// The entry stage: takes the three arguments (or shows the usage text), selects rd_entry and
// wr_entry and locates the four archive programs. Returns only when all were found.
void enter_run(int argc, char* argv[]);
