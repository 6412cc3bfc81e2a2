// Where a host tool writes a result that must not be seen before it is complete: a file of no name
// in the directory the result belongs in, where the file system has such files (O_TMPFILE). It
// never shows in the directory, and it vanishes with the stand-in however the stand-in ends, even
// killed outright. Elsewhere it is a file in a private directory beside the result. The tool
// writes it through a descriptor (its standard output), so it needs to write nowhere on disk; only
// once the tool has succeeded is the file given its name, in one step that never replaces an entry.
#pragma once

#include <filesystem>
#include <memory>

#include "private_dir.h"

namespace standins {

class ResultFile {
 public:
  // A Failure when neither kind of file can be made in dir.
  explicit ResultFile(const std::filesystem::path& dir);
  ~ResultFile();
  ResultFile(const ResultFile&) = delete;
  ResultFile& operator=(const ResultFile&) = delete;

  // Open for writing, for the tool.
  int fd() const { return fd_; }

  // Gives the file the name name (in dir); a Failure when an entry of that name exists already
  // or the file cannot be put there.
  void place_as(const std::filesystem::path& name);

 private:
  int fd_ = -1;
  std::unique_ptr<PrivateDir> work_;  // only where the file system has no files without a name
};

}  // namespace standins
