// Writing the package's files so that a failure says what the system said ("No space left on
// device") and leaves no partial file behind.
#pragma once

#include <filesystem>
#include <string>

namespace codldiff {

// Creates path (which must not exist) holding text. Empty on success; otherwise the system's
// reason, and nothing is left under path.
std::string write_new_file(const std::filesystem::path& path, const std::string& text);

// Creates target (which must not exist) holding the bytes of source. Empty on success;
// otherwise "cannot read SOURCE: reason" or "cannot write TARGET: reason", and nothing is left
// under target.
std::string copy_to_new_file(const std::filesystem::path& source,
                             const std::filesystem::path& target);

}  // namespace codldiff
