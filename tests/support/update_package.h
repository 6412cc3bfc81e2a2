// A starting directory with an update package, the old edition's archive in a directory of its
// own, the external programs along PATH, and runs of codlgen on them, for the end-to-end tests of
// the rebuild and of hostile input.
//
// Layout under the test's temporary directory, for each root (fresh_root starts another):
//   <root>/start/  the starting directory: index files, delta files, added members, MENDO.EXE
//   <root>/old/    the old edition's archive (old_dir_name), made by write_package
//   <root>/bin/    LHA.EXE, ARJ.EXE, PKZIP.EXE, PKUNZIP.EXE, the first PATH element
//   <root>.fake.log   what every fake run recorded; <root>.list.copy: the response file as the
//                     fake pack program saw it; <root>.console.out: codlgen's standard output
// The records lie beside the root, so that a snapshot of the root shows only what codlgen and its
// children changed.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fake_formats.h"
#include "support/test_support.h"

namespace update_package {

namespace fs = std::filesystem;

using testsupport::fake_archive;
using testsupport::fake_delta;
using testsupport::Member;
using testsupport::read_fake_archive;

// Where a fake program finds its standard output while codlgen has it on "NUL".
#ifdef _WIN32
constexpr const char* NULL_DEVICE = "NUL";
#else
constexpr const char* NULL_DEVICE = "/dev/null";
#endif

// Two editions and the update package between them; the deltas in the fake format.
struct Package {
  std::string old_tag = "1";
  std::string new_tag = "2";
  std::vector<std::string> ndx_lines;  // without their line feeds
  std::vector<Member> old_members;     // held by the old archive and listed in codlings.old
  std::vector<Member> new_members;     // listed in codlings.new: the changed and added members
  std::vector<Member> start_files;     // delta files and added members in the starting directory
  // Recorded digests that differ from the true ones, by member name.
  std::map<std::string, std::string> old_digest_override;
  std::map<std::string, std::string> new_digest_override;
  // Index files written as given instead of composed (name -> bytes).
  std::map<std::string, std::string> raw_index_files;
};

// "*" for codlings.ndx itself, a changed (beta.txt), an added (delta.txt), a removed (omega.txt)
// and two kept members (alpha.txt, and gamma.dat with binary content under "="), a comment line
// and a line whose name column is blank.
Package standard_package();

// Two changed members (beta.txt, eps.txt), one added (delta.txt), one removed (omega.txt), one
// kept (alpha.txt), the line for codlings.ndx itself and a comment: a run that stops between the
// two deltas shows what the first one left.
Package package_with_two_deltas();

// The digest of bytes, by the project's own file_digest with the settings the runs get.
std::string digest_of(const std::string& content);

// Every entry under dir: relative path -> content ("<dir>", "-> target" for a link); nothing when
// dir does not exist.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& dir);

// The entries whose content differs between two snapshots, added and removed ones included.
std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// The lines of the error stream that are not the progress of the delta loop.
std::vector<std::string> error_lines(const testsupport::RunResult& result);

// The last of them, or "" when there is none.
std::string last_error_line(const testsupport::RunResult& result);

// A DOS path as codlgen composes it from a host path: "/" made "\", upper case.
std::string dos_upper(const std::string& host_path);

// The fake tool (fake_tool_jobs.h) of this host.
fs::path fake_tool_binary();

class UpdatePackageTest : public testsupport::TempDirTest {
 public:
  fs::path root() const { return root_; }
  fs::path start() const { return root_ / "start"; }
  fs::path old_dir() const { return root_ / old_dir_name; }
  fs::path bin() const { return root_ / "bin"; }
  fs::path work_dir() const { return start() / "$odl$.wrk"; }
  fs::path log() const { return record("fake.log"); }
  fs::path list_copy() const { return record("list.copy"); }
  fs::path console() const { return record("console.out"); }

  // Starts over in a fresh root under the temporary directory, with the fake programs (for tests
  // that run many times).
  void fresh_root(const std::string& name);

  // The fake tool as every archiver in bin/ and as MENDO.EXE in start/.
  void use_fake_programs();
  // The stand-ins of standins_dir in their place, with the host's tools on PATH behind bin/.
  void use_standins(const fs::path& standins_dir);

  // Puts the fake tool into dir under name.
  void install_tool(const fs::path& dir, const std::string& name);

  // Replaces a fake archiver in bin/ (or MENDO.EXE in start/) by the scripted fake program.
  void script_program(const fs::path& dir, const std::string& name, const std::string& script);

  // The old archive's host path for an archive type ("LZH", ...) and tag.
  fs::path old_archive(const std::string& type, const std::string& tag = "1") const;

  // Writes the index files (their digests become the expected ones), the starting directory's
  // files and, unless its bytes are given, a fake archive of the old members of type rd_type.
  void write_package(const Package& package, const std::string& rd_type = "LZH",
                     const std::string* archive_bytes = nullptr);

  // Adds a variable to the environment of the run (or replaces one, PATH too).
  void set_env(const std::string& name, const std::string& value) { extra_env_[name] = value; }

  // The runs start with these signals ignored (as under nohup), from now on.
  void ignore_at_start(const std::vector<int>& signal_numbers) { ignored_at_start_ = signal_numbers; }

  // The environment of the run: PATH, the digest settings, the fakes' records and scripts.
  std::map<std::string, std::string> environment() const;

  // How run starts a program: in start/, with environment(), its standard output in console().
  testsupport::RunOptions run_options() const;

  // Runs a program (codlgen_test_settings unless told) in start/ without a terminal, its
  // standard output in console().
  testsupport::RunResult run(const std::vector<std::string>& args,
                             const fs::path& program = testsupport::codlgen_test_settings_binary());
  testsupport::RunResult run_standard(const std::string& rd = "lzh", const std::string& wr = "zip",
                                      const fs::path& program = testsupport::codlgen_test_settings_binary());

  std::string console_text() const;
  std::vector<testsupport::FakeRun> fake_runs() const { return testsupport::read_fake_log(log()); }

  void SetUp() override { fresh_root("run"); }

  // Where the old archive lies, under root(); a test may change it before write_package.
  std::string old_dir_name = "old";

 private:
  fs::path record(const std::string& what) const {
    return root_.parent_path() / (root_.filename().string() + "." + what);
  }

  fs::path root_;
  std::string path_;
  std::map<std::string, std::string> index_digests_;
  std::map<std::string, std::string> extra_env_;
  std::vector<int> ignored_at_start_;
};

}  // namespace update_package
