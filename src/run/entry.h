#pragma once

// The entry stage: takes the three arguments (or shows the usage text), selects rd_entry and
// wr_entry and locates the four archive programs, copying each located path into its slot at once.
// Returns only when all were found. A located path longer than the 78 characters of a slot would
// name a file the later runs could not be given, so it counts as not found ("Can't locate %s");
// the length of locate_on_path's candidates (PATH_CANDIDATE_LENGTH) keeps it from happening.
void enter_run(int argc, char* argv[]);
