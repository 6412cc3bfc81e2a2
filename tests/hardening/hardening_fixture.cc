/*
 * Builds throwaway update packages on disk and runs codlgen programs on them. fresh_root lays out
 * the directories and installs fake programs, write_package then fills them and records a digest
 * for each index file, and run hands those digests to the program through its environment. The
 * digests are computed in the test process with the same settings that the runs receive, so both
 * sides must keep using the same constants. Snapshots taken before and after a run are compared to
 * find what it changed.
 */
#include "hardening/hardening_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "index/file_digest.h"
#include "platform/platform.h"

namespace hardening {

namespace {

// Settings other than the built-in ones, so that a run that ignored them would fail.
constexpr const char* CRC_START = "0x1D0F";
constexpr const char* PERMUTATION = "31570264";

const char* const ARCHIVERS[] = {"LHA.EXE", "ARJ.EXE", "PKZIP.EXE", "PKUNZIP.EXE"};

// The old copy goes first because copy_file without options fails when its target exists, as it
// does when use_standins replaces the fakes that fresh_root installed.
void copy_program(const fs::path& from, const fs::path& dir, const std::string& name) {
  fs::remove(dir / name);
  fs::copy_file(from, dir / name);
  testsupport::make_executable(dir / name);
}

// Fills a name with blanks to 12 characters: "beta.txt" gets four. A longer name stays whole and
// pushes the digest after it to the right.
std::string padded(const std::string& name) {
  std::string field = name;
  if (field.size() < 12) field.resize(12, ' ');
  return field;
}

}  // namespace

// The parts must agree with each other: each fake delta wraps exactly the text that new_members
// gives for that name, and delta.txt has the same text in both lists, since codlings.new is
// composed from the digests of new_members.
Package standard_package() {
  Package package;
  package.ndx_lines = {
      "| member       change",
      "* codlings.ndx",
      "  alpha.txt    kept",
      "* beta.txt     changed",
      "+ delta.txt    added",
      "* eps.txt      changed",
      "- omega.txt    removed",
      "#   a comment whose name column is blank",
  };
  package.old_members = {{"alpha.txt", "alpha, kept\n"},
                         {"beta.txt", "beta, first edition\n"},
                         {"eps.txt", "eps, first edition\n"},
                         {"omega.txt", "omega, removed\n"}};
  package.new_members = {{"beta.txt", "beta, second edition\n"},
                         {"delta.txt", "delta, added\n"},
                         {"eps.txt", "eps, second edition\n"}};
  package.start_files = {{"beta.txt", fake_delta("beta, second edition\n")},
                         {"delta.txt", "delta, added\n"},
                         {"eps.txt", fake_delta("eps, second edition\n")}};
  return package;
}

std::string fake_delta(const std::string& new_content) { return "FAKEDELTA\n" + new_content; }

// Each member is its name, its size in bytes and its content, so content may hold line feeds of
// its own. A member a.txt holding "hi" and a line feed becomes "a.txt", "3", "hi" and an empty
// line.
std::string fake_archive(const std::vector<Member>& members) {
  std::string bytes = "FAKEARC\n";
  for (const Member& member : members)
    bytes += member.name + "\n" + std::to_string(member.content.size()) + "\n" + member.content + "\n";
  return bytes;
}

std::string digest_of(const std::string& content) {
  // file_digest takes its settings, once, from the variables codlgen_test_settings reads.
  static const bool settings_set = [] {
    // The final 1 replaces values inherited from the caller's environment, which would otherwise
    // give digests that the runs don't expect.
    setenv("CODLGEN_TEST_CRC_START", CRC_START, 1);
    setenv("CODLGEN_TEST_PERMUTATION", PERMUTATION, 1);
    return true;
  }();
  (void)settings_set;
  // file_digest reads from a platform stream, so the bytes go through a scratch file first.
  testsupport::TempDir scratch;
  fs::path file = scratch / "member";
  testsupport::write_file(file, content);
  platform::Stream* stream = platform::open_stream(file.c_str(), "rb");
  if (!stream) {
    ADD_FAILURE() << "cannot open " << file;
    return "";
  }
  const char* digest = file_digest(stream);
  std::string result = digest ? digest : "";
  platform::close_stream(stream);
  return result;
}

std::string member_index(const std::string& tag, const std::vector<Member>& members) {
  std::string text = tag + "\n";
  for (const Member& member : members) text += padded(member.name) + " " + digest_of(member.content) + "\n";
  return text;
}

// A missing directory gives an empty snapshot. An error during the walk ends it early without an
// exception, so the result may then be partial.
Snapshot snapshot(const fs::path& dir) {
  Snapshot entries;
  std::error_code error;
  if (!fs::exists(dir, error)) return entries;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::string name = fs::relative(entry.path(), dir).string();
    // Links are tested first because is_regular_file follows them: a link to a file would
    // otherwise be recorded as that file's content.
    if (entry.is_symlink())
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      entries[name] = testsupport::read_file(entry.path());
    else
      entries[name] = "<dir>";
  }
  return entries;
}

// Changed and removed names come first, then added ones, each group in name order. Going from {b}
// to {a} gives b, a, so the whole list need not be sorted.
std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, content] : before) {
    auto found = after.find(name);
    if (found == after.end() || found->second != content) changed.push_back(name);
  }
  for (const auto& [name, content] : after)
    if (!before.count(name)) changed.push_back(name);
  return changed;
}

// A final line without a line feed still counts, and a final line feed adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> error_lines(const testsupport::RunResult& result) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(result.err))
    if (line.rfind("Applying deltas to: ", 0) != 0 && line.rfind("[fault-probe]", 0) != 0) lines.push_back(line);
  return lines;
}

std::string last_error_line(const testsupport::RunResult& result) {
  std::vector<std::string> lines = error_lines(result);
  return lines.empty() ? "" : lines.back();
}

// Deletes whatever an earlier call left under the same name. Variables given to set_env survive,
// while the programs and PATH go back to the fakes, so use_standins has to be called after this.
void HardeningTest::fresh_root(const std::string& name) {
  root_ = temp_dir.path() / name;
  fs::remove_all(root_);
  fs::create_directories(start());
  fs::create_directories(old_dir());
  fs::create_directories(bin());
  index_digests_.clear();
  use_fake_programs();
}

void HardeningTest::use_fake_programs() {
  for (const char* name : ARCHIVERS) copy_program(FAKE_TOOL_BINARY, bin(), name);
  copy_program(FAKE_TOOL_BINARY, start(), "MENDO.EXE");
  path_ = bin().string();
}

void HardeningTest::use_standins() {
  fs::path standins = CODLGEN_STANDINS_DIR;
  for (const char* name : ARCHIVERS) copy_program(standins / name, bin(), name);
  copy_program(standins / "MENDO.EXE", start(), "MENDO.EXE");
  path_ = bin().string() + ":/usr/bin:/bin";
}

// Old tag "1" with type "LZH" gives old/CODL1.LZH; the type's letter case is kept.
fs::path HardeningTest::old_archive(const Package& package, const std::string& rd_type) const {
  return old_dir() / ("CODL" + package.old_tag + "." + rd_type);
}

void HardeningTest::write_package(const Package& package, const std::string& rd_type,
                                  const std::string* archive_bytes) {
  testsupport::write_file(old_archive(package, rd_type),
                          archive_bytes ? *archive_bytes : fake_archive(package.old_members));
  std::string ndx;
  for (const std::string& line : package.ndx_lines) ndx += line + "\n";
  std::map<std::string, std::string> files = {
      {"codlings.ndx", ndx},
      {"codlings.old", member_index(package.old_tag, package.old_members)},
      {"codlings.new", member_index(package.new_tag, package.new_members)}};
  // Raw bytes replace the composed ones before digests are taken, so even a malformed index file
  // matches its expected digest.
  for (const auto& [name, bytes] : package.raw_index_files) files[name] = bytes;
  for (const auto& [name, bytes] : files) {
    testsupport::write_file(start() / name, bytes);
    index_digests_[name] = digest_of(bytes);
  }
  // Written after the digests are recorded: a start file named like an index file would replace it
  // and leave the earlier digest expected.
  for (const Member& file : package.start_files) testsupport::write_file(start() / file.name, file.content);
}

std::map<std::string, std::string> HardeningTest::environment() const {
  auto digest = [this](const char* name) {
    auto found = index_digests_.find(name);
    // A placeholder stands in for an index file that write_package has not written since the last
    // fresh_root.
    return found == index_digests_.end() ? std::string("--------") : found->second;
  };
  std::map<std::string, std::string> env = {
      {"PATH", path_},
      {"CODLGEN_TEST_CRC_START", CRC_START},
      {"CODLGEN_TEST_PERMUTATION", PERMUTATION},
      {"CODLGEN_TEST_NDX_DIGEST", digest("codlings.ndx")},
      {"CODLGEN_TEST_OLD_DIGEST", digest("codlings.old")},
      {"CODLGEN_TEST_NEW_DIGEST", digest("codlings.new")},
  };
  // Applied last, so a test can override any entry above, PATH and the expected digests included.
  for (const auto& [name, value] : extra_env_) env[name] = value;
  return env;
}

testsupport::RunResult HardeningTest::run(const std::vector<std::string>& args, const fs::path& program) {
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  return testsupport::run_program(program, args, options);
}

}  // namespace hardening
