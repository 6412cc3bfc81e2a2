#pragma once

// Refuses every member name that a later stage uses as a path and both edition tags when they
// hold a character no DOS file name may hold, or are "." or "..".
void check_index_names();
