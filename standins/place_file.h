// Putting a finished file in its place under a name that must not exist yet: a stand-in never
// replaces a file of the user's.
#pragma once

#include <filesystem>

namespace standins {

// True when the directory holds an entry whose name equals name once case is ignored, as a DOS
// program would see it.
bool name_taken(const std::filesystem::path& dir, const std::string& name);

// Moves from to to in one step; a Failure when to exists (or anything else goes wrong), and then
// from stays where it was.
void place_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace standins
