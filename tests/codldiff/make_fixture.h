// Two editions in a fresh temporary directory and runs of codldiff on them.
//
// Layout under the test's temporary directory: old/ and new/ (the editions), out/ (the package;
// absent until a test makes it or codldiff writes it), and whatever a test adds.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace codldiff_test {

namespace fs = std::filesystem;

inline fs::path codldiff_binary() { return CODLDIFF_BINARY; }

class MakeTest : public testsupport::TempDirTest {
 protected:
  fs::path old_dir() const { return temp_dir / "old"; }
  fs::path new_dir() const { return temp_dir / "new"; }
  fs::path out_dir() const { return temp_dir / "out"; }

  void SetUp() override;

  void put_old(const std::string& name, const std::string& content);
  void put_new(const std::string& name, const std::string& content);

  // Runs "codldiff make old new out --old-tag 9612 --new-tag 9701" and then the extra words,
  // in the temporary directory, with PATH and the extra environment.
  testsupport::RunResult make(const std::vector<std::string>& extra = {},
                              const std::map<std::string, std::string>& environment = {},
                              const std::vector<std::string>& tags = {"9612", "9701"});

  // "codldiff digest FILE": its one line without the line feed, or "" when it failed.
  std::string digest(const fs::path& file);

  // Every file of a directory with its content; empty when it does not exist.
  std::map<std::string, std::string> contents(const fs::path& dir) const;
};

// The digest that codldiff make printed for an index file, on its line "DIGEST  codlings.ndx"
// (or .old, .new); "" when there is none.
std::string printed_digest(const std::string& out, const std::string& index);

// PATH of the test process, so that the real xdelta3 is found.
std::string host_path();

// A program file found along PATH; empty when there is none.
fs::path find_on_path(const std::string& name);

}  // namespace codldiff_test
