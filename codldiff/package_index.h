// The three index files of an update package in a directory, read as codlgen reads them: found
// without regard to case (an exact match first), each with its digest under this program's
// settings, and what codlings.new lists for codlings.ndx.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace codldiff {

struct PackageIndex {
  std::filesystem::path ndx_file, old_file, new_file;  // as found
  std::string ndx_digest, old_digest, new_digest;
  // The digest that codlings.new records for codlings.ndx (as many characters as the line holds,
  // up to eight); none when it lists no codlings.ndx.
  std::optional<std::string> listed_ndx_digest;
  std::string new_tag;  // the first line of codlings.new, without its line end
};

// Empty, and why in problem (naming the file), when a file is missing, is not a regular file, or
// cannot be read in full.
std::optional<PackageIndex> read_package_index(const std::filesystem::path& dir,
                                               std::string& problem);

// The same for three files named directly.
std::optional<PackageIndex> read_index_files(const std::filesystem::path& ndx_file,
                                             const std::filesystem::path& old_file,
                                             const std::filesystem::path& new_file,
                                             std::string& problem);

// Whether the package was made with this program's digest settings and its codlings.ndx is the
// one its codlings.new lists: true when codlings.new lists none.
bool ndx_digest_agrees(const PackageIndex& index);

}  // namespace codldiff
