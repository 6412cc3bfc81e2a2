#pragma once

// Rebuilds every changed member from its delta into the starting directory; starts with WORK_DIR
// current and returns with the starting directory current.
void apply_deltas();
