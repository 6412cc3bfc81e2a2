// A starting directory holding an update package, the old edition's archive in a directory of its
// own, the external programs along PATH, and runs of codlgen on them, with snapshots of every
// directory so that a test can tell exactly what a run changed.
//
// Layout under the test's temporary directory (root):
//   start/   the starting directory: index files, delta files, added members, MENDO.EXE
//   old/     the old edition's archive
//   bin/     the archivers, the only PATH element besides the host's tool directories
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace hardening {

namespace fs = std::filesystem;

struct Member {
  std::string name;
  std::string content;
};

// Two editions and the update package between them.
struct Package {
  std::string old_tag = "1";
  std::string new_tag = "2";
  std::vector<std::string> ndx_lines;  // without line feeds
  std::vector<Member> old_members;     // listed in codlings.old and held by the old archive
  std::vector<Member> new_members;     // listed in codlings.new
  std::vector<Member> start_files;     // delta files and added members
  // Index files written as given instead of composed (name -> bytes).
  std::map<std::string, std::string> raw_index_files;
};

// Two changed members (beta.txt, eps.txt), one added (delta.txt), one removed (omega.txt), one
// kept (alpha.txt), the line for codlings.ndx itself and a comment; deltas in the fake format.
Package standard_package();

std::string fake_delta(const std::string& new_content);
std::string fake_archive(const std::vector<Member>& members);

// The digest of bytes with the settings the runs get.
std::string digest_of(const std::string& content);

// codlings.old / codlings.new for a tag and members: the tag line, then "name digest" lines.
std::string member_index(const std::string& tag, const std::vector<Member>& members);

// Every entry under dir: relative path -> content ("<dir>", "-> target" for a link).
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& dir);

// The entries whose content differs between two snapshots, added and removed ones included.
std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

class HardeningTest : public testsupport::TempDirTest {
 public:
  fs::path root() const { return root_; }
  fs::path start() const { return root_ / "start"; }
  fs::path old_dir() const { return root_ / "old"; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path work_dir() const { return start() / "$odl$.wrk"; }

  // Starts over in a fresh directory under the temporary one (for tests that run many times).
  void fresh_root(const std::string& name);

  // Fake archivers in bin/ and the fake applier in start/ (tests/fakes).
  void use_fake_programs();
  // The real stand-ins in bin/ and MENDO.EXE in start/, with the host's tools on PATH.
  void use_standins();

  // Writes the index files (their digests become the expected ones), the starting directory's
  // files and, unless the archive's bytes are given, a fake archive of the old members.
  void write_package(const Package& package, const std::string& rd_type = "LZH",
                     const std::string* archive_bytes = nullptr);

  fs::path old_archive(const Package& package, const std::string& rd_type) const;

  void set_env(const std::string& name, const std::string& value) { extra_env_[name] = value; }
  std::map<std::string, std::string> environment() const;

  // Runs a codlgen program in start/ without a terminal.
  testsupport::RunResult run(const std::vector<std::string>& args,
                             const fs::path& program = testsupport::codlgen_test_settings_binary());
  testsupport::RunResult run_standard(const fs::path& program = testsupport::codlgen_test_settings_binary()) {
    return run({"lzh", "zip", old_dir().string()}, program);
  }

  void SetUp() override { fresh_root("run"); }

 private:
  fs::path root_;
  std::string path_;
  std::map<std::string, std::string> index_digests_;
  std::map<std::string, std::string> extra_env_;
};

// The lines of the error stream that are not the progress of the delta loop.
std::vector<std::string> error_lines(const testsupport::RunResult& result);

// The last of them, or "" when there is none.
std::string last_error_line(const testsupport::RunResult& result);

}  // namespace hardening
