// The VCDIFF delta of a changed member, made by xdelta3.
#pragma once

#include <filesystem>
#include <string>

namespace codldiff {

// Writes the delta that turns old_file into new_file to delta_file (which must not exist yet).
// Without the application header, so the same inputs give the same bytes. Empty on success,
// otherwise what went wrong.
std::string make_delta(const std::filesystem::path& old_file, const std::filesystem::path& new_file,
                       const std::filesystem::path& delta_file);

}  // namespace codldiff
