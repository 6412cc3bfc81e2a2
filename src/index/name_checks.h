#pragma once

// Refuses every member name that a later stage uses as a path when it holds a character no DOS
// file name may hold or is "." or "..", and both edition tags when they hold such a character.
void check_index_names();
