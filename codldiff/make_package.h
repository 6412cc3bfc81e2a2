// The files of an update package: made in a scratch directory first, then put into OUT_DIR in
// one final step, so that a failure on the way leaves OUT_DIR as it was.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "make_plan.h"
#include "make_progress.h"

namespace codldiff {

struct IndexDigests {
  std::string ndx, old_index, new_index;
};

struct PackageFile {
  std::string name;                 // its name in the package
  std::filesystem::path source;     // where it is now
};

struct Package {
  std::vector<PackageFile> files;
  IndexDigests digests;
};

// A fresh directory under the system's temporary directory, removed with its content at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }  // empty when none could be made

 private:
  std::filesystem::path path_;
};

// Makes the deltas and the three index files in scratch, one member after the other (counted in
// progress); empty error on success. Settles how each respelled member is delivered.
Package build_package(Plan& plan, const std::string& old_tag, const std::string& new_tag,
                      const std::filesystem::path& scratch, Progress& progress,
                      std::string& error);

// Copies the files into out_dir, creating it when it does not exist. On failure removes what it
// copied (and out_dir when it made it) and returns why.
std::string install_package(const Package& package, const std::filesystem::path& out_dir);

}  // namespace codldiff
