// The generated collection of the whole-run benchmark: two editions of text members, the old one
// packed as its archive (LZH unless told) with the stand-in of that type, and the update package
// between them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace bench {

struct CollectionShape {
  int members = 500;
  size_t total_bytes = 20u << 20;
  int changed = 100;
  std::string old_type = "lzh";  // the old archive's type
};

struct Collection {
  std::filesystem::path old_dir, new_dir, package_dir, archive_dir;
  std::filesystem::path old_archive;  // archive_dir / "CODL9612.LZH" (or .ZIP, .ARJ)
  std::map<std::string, std::string> digests;  // the three index digests codldiff printed
};

// Copies the built stand-ins to root/bin and gives that directory. They run from there, from a
// short temporary directory, so that a PATH element and a backslash and "MENDO.EXE" fit codlgen's
// 67-character candidate path wherever the build lies.
std::filesystem::path copy_standins(const std::filesystem::path& root);

// Writes old/, new/, package/ and archives/CODL9612.<TYPE> under root.
Collection make_collection(const std::filesystem::path& root, const CollectionShape& shape,
                           const std::filesystem::path& codldiff,
                           const std::filesystem::path& standins_dir);

}  // namespace bench
