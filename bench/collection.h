// The generated collection of the whole-run benchmark: two editions of text members, the old one
// packed as its LZH archive with the LHA.EXE stand-in, and the update package between them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace bench {

struct CollectionShape {
  int members = 500;
  size_t total_bytes = 20u << 20;
  int changed = 100;
};

struct Collection {
  std::filesystem::path old_dir, new_dir, package_dir, archive_dir;
  std::map<std::string, std::string> digests;  // the three index digests codldiff printed
};

// Writes old/, new/, package/ and archives/CODL9612.LZH under root.
Collection make_collection(const std::filesystem::path& root, const CollectionShape& shape,
                           const std::filesystem::path& codldiff,
                           const std::filesystem::path& standins_dir);

}  // namespace bench
