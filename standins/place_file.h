// Putting a finished file in its place under a name that must not exist yet: a stand-in never
// replaces a file of the user's.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace standins {

// The mode of every file a stand-in unpacks, and of every file it packs: read and write for
// whoever the umask leaves them to (0666 & ~umask), never execution, set-user-ID, set-group-ID or
// sticky, whatever an archive or the file on disk says.
mode_t plain_file_mode();

// True when the directory holds an entry whose name equals name once case is ignored, as a DOS
// program would see it.
bool name_taken(const std::filesystem::path& dir, const std::string& name);

// Moves from to to in one step; a Failure when to exists (or anything else goes wrong), and then
// from stays where it was.
void place_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace standins
