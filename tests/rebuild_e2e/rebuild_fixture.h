// A starting directory with an update package, an old edition's archive elsewhere, fake external
// programs along PATH, and the run of codlgen_test_settings on it.
//
// Layout under the test's temporary directory:
//   start/    the starting directory: index files, delta files, added members, MENDO.EXE
//   old/      the old edition's archive
//   bin/      LHA.EXE, ARJ.EXE, PKZIP.EXE, PKUNZIP.EXE (the fake tool), the only PATH element
//   fake.log  what every fake run recorded; list.copy: the response file as the pack program saw it
//   console.out  codlgen's standard output
#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace rebuild_test {

namespace fs = std::filesystem;

// Where a fake program finds its standard output while codlgen has it on "NUL".
#ifdef _WIN32
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

struct Member {
  std::string name;
  std::string content;
};

inline bool operator==(const Member& a, const Member& b) {
  return a.name == b.name && a.content == b.content;
}

inline std::ostream& operator<<(std::ostream& out, const Member& member) {
  return out << member.name << " (" << member.content.size() << " bytes)";
}

// The two editions and the update package between them. The delta files are in the fake applier's
// format (fake_delta).
struct Edition {
  std::string old_tag = "1";
  std::string new_tag = "2";
  std::vector<std::string> ndx_lines;  // without their line feeds
  std::vector<Member> old_members;     // in the old archive and in codlings.old
  std::vector<Member> new_members;     // in codlings.new: the changed and the added members
  std::vector<Member> package_files;   // delta files and added members in the starting directory
  // Recorded digests that differ from the true ones, by member name.
  std::map<std::string, std::string> old_digest_override;
  std::map<std::string, std::string> new_digest_override;
};

// "*" for codlings.ndx itself, a changed, an added, a removed and two kept members, a comment line
// and a line whose name column is blank.
Edition standard_edition();

// What the fake applier turns into new_content.
std::string fake_delta(const std::string& new_content);

// The digest of a file, by the project's own file_digest with the settings the runs get.
std::string digest_of(const fs::path& file);
std::string digest_of_text(const fs::path& scratch, const std::string& content);

// The fake archive format of tests/fakes/fake_archiver.cc.
std::string fake_archive(const std::vector<Member>& members);
std::vector<Member> read_fake_archive(const std::string& bytes);

// Every file under dir with its content (links by their targets), for before-and-after checks.
std::map<std::string, std::string> snapshot(const fs::path& dir);

// A DOS path as codlgen composes it from a host path: "/" made "\", upper case.
std::string dos_upper(const std::string& host_path);

class RebuildTest : public testsupport::TempDirTest {
 public:
  fs::path root() const { return temp_dir.path(); }
  fs::path start() const { return root() / "start"; }
  fs::path old_dir() const { return root() / old_dir_name; }
  fs::path bin() const { return root() / "bin"; }
  fs::path work_dir() const { return start() / "$odl$.wrk"; }
  fs::path log() const { return root() / "fake.log"; }
  fs::path list_copy() const { return root() / "list.copy"; }
  fs::path console() const { return root() / "console.out"; }

  // The old archive's host path for an archive type ("LZH", ...).
  fs::path old_archive(const std::string& type) const;

  // Writes the edition: the old archive of type rd_type, the index files and the package.
  void write_edition(const Edition& edition, const std::string& rd_type = "LZH");

  // Puts the fake tool (tests/fakes) into dir under name.
  void install_tool(const fs::path& dir, const std::string& name);

  // Replaces a fake archiver in bin/ (or MENDO.EXE in start/) by the scripted fake program.
  void script_program(const fs::path& dir, const std::string& name, const std::string& script);

  // Adds a variable to the environment of the run, for the fakes.
  void set_env(const std::string& name, const std::string& value) { scripts_[name] = value; }

  // The environment of the run: PATH, the digest settings, the fakes' log and scripts.
  std::map<std::string, std::string> environment() const;

  // Runs codlgen_test_settings in start/ without a terminal, its standard output in console().
  testsupport::RunResult run(const std::vector<std::string>& args);
  testsupport::RunResult run_standard(const std::string& rd = "lzh", const std::string& wr = "zip");

  std::string console_text() const;
  std::vector<testsupport::FakeRun> fake_runs() const { return testsupport::read_fake_log(log()); }

  void SetUp() override;

  // Where the old archive lies, under root(); a test may change it before write_edition.
  std::string old_dir_name = "old";

 private:
  std::map<std::string, std::string> index_digests_;
  std::map<std::string, std::string> scripts_;  // and other variables for the fakes
};

}  // namespace rebuild_test
