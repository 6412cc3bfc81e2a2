// A second name for a file, or where the file system allows none, a copy of it.
#pragma once

namespace platform {

// Gives the file at existing the further name new_name (a hard link: the same file, no copy).
// Fails when new_name exists, and where the file system has no such links.
bool link_file(const char* existing, const char* new_name);

// Copies the bytes of the file at from into a new file to, with the same permissions. Fails when
// to exists; a copy that fails part way is removed.
bool copy_file(const char* from, const char* to);

}  // namespace platform
