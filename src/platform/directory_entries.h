// The entries of a directory by their own names, as the host spells them, for removing what a
// run and the programs it started left behind.
#pragma once

namespace platform {

// Calls visit with the name of every entry of the directory dir ("." and ".." left out) until
// visit returns false; visit may remove the entry it is given. False when dir cannot be listed.
bool list_entries(const char* dir, bool (*visit)(const char* name, void* context), void* context);

// Removes the entry name of the directory dir, name being an entry's own name as listed, never a
// path: a file or a link is deleted (a link is never followed), a directory with everything
// beneath it. True when the entry is gone, also when it was not there.
bool remove_entry(const char* dir, const char* name);

}  // namespace platform
