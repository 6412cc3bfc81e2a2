// Every failure of the rebuild stages: its message, exit code 255, and what remains afterwards.
// The exit handlers name their targets relative to the current directory, so a working directory
// that is gone shows that the run was back in the starting directory when they ran.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/update_package.h"

namespace rebuild_test {

using namespace update_package;
namespace {

using testsupport::describe;
using testsupport::read_file;
using testsupport::write_file;

// One row of FAILURES. prepare and arrange bring the failure about, message gives the text
// expected after "Error: ", and check looks at what is particular to the case. Rows are filled by
// position and may stop early, leaving the last fields at their defaults, so a new field belongs
// at the end.
struct FailureCase {
  std::string name;
  std::function<void(UpdatePackageTest&, Package&)> prepare;  // before the package is written
  std::function<void(UpdatePackageTest&)> arrange;            // after it is written
  // A function rather than a string, because the path in OldArchiveMissing's message is known only
  // once the fixture exists.
  std::function<std::string(const UpdatePackageTest&)> message;
  std::function<void(UpdatePackageTest&)> check;
  // The test replaces "{old}" with the path of the old archive's directory.
  std::vector<std::string> args = {"lzh", "zip", "{old}"};
  // Set where arrange made the directory itself: the run did not create it and so must not remove
  // it.
  bool work_dir_stays = false;
  // Set where codlgen.rsp was already a link or a directory before the run.
  bool response_file_stays = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FailureCase's
// namespace; without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

bool ran(const UpdatePackageTest& test, const std::string& program) {
  for (const auto& run : test.fake_runs())
    if (run.name == program) return true;
  return false;
}

// Captures the text by value, since the returned function lives on in FAILURES long after the
// argument is gone.
std::function<std::string(const UpdatePackageTest&)> says(const std::string& text) {
  return [text](const UpdatePackageTest&) { return text; };
}

// Fits both arrange and check, which share a signature; as_written is the counterpart for prepare.
void nothing(UpdatePackageTest&) {}
void as_written(UpdatePackageTest&, Package&) {}

// The delta file is there under its member's name, whether the member was rebuilt before the
// failure or not.
void delta_file_kept(UpdatePackageTest& test) {
  EXPECT_EQ(read_file(test.start() / "beta.txt"), fake_delta("beta, second edition\n"));
}

// A content for alpha.txt whose digest holds a letter, so that spelling it in lower case matters.
void alpha_with_lettered_digest(UpdatePackageTest&, Package& package) {
  std::string content = "alpha, kept\n";
  std::string digest;
  // Adds one period a round until the digest holds a letter. A digest of digits alone would read
  // the same in lower case, and the expected validation failure would not come.
  for (;; content += ".") {
    digest = digest_of(content);
    if (digest.find_first_of("ABCDEF") != std::string::npos) break;
  }
  package.old_members[0].content = content;
  // The cast keeps the argument in the range tolower accepts, whatever the sign of char.
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  package.old_digest_override["alpha.txt"] = digest;
}

// A second changed member, whose turn comes before beta.txt's.
void with_epsilon_changed_first(UpdatePackageTest&, Package& package) {
  package.ndx_lines.insert(package.ndx_lines.begin() + 2, "* epsilon.txt  changed");
  package.old_members.push_back({"epsilon.txt", "epsilon, first edition\n"});
  package.new_members.push_back({"epsilon.txt", "epsilon, second edition\n"});
  package.start_files.push_back({"epsilon.txt", fake_delta("epsilon, second edition\n")});
}

// Works on its own copy, so the caller's list stays as it was; a name that is not in the list
// removes nothing.
std::vector<Member> without(std::vector<Member> members, const std::string& name) {
  std::erase_if(members, [&](const Member& member) { return member.name == name; });
  return members;
}

const std::vector<FailureCase> FAILURES = {
    {"LeftoverWorkingDirectory", as_written,
     [](UpdatePackageTest& t) { write_file(t.work_dir() / "stale.txt", "stale\n"); },
     says("Unable to create working directory"),
     [](UpdatePackageTest& t) {
       // The stale file shows that the run neither emptied nor reused a directory it had not made,
       // and the empty run list that it stopped before unpacking.
       EXPECT_EQ(read_file(t.work_dir() / "stale.txt"), "stale\n");
       EXPECT_TRUE(t.fake_runs().empty());
     },
     {"lzh", "zip", "{old}"}, true},
    {"OldArchiveMissing", as_written, [](UpdatePackageTest& t) { fs::remove(t.old_archive("LZH")); },
     [](const UpdatePackageTest& t) { return "Can't locate " + dos_upper(t.old_dir().string()) + "\\CODL1.LZH"; },
     [](UpdatePackageTest& t) { EXPECT_TRUE(t.fake_runs().empty()); }},
    {"OldArchiveMissingFromRelativeDirectory", as_written, nothing,
     says("Can't locate ..\\NOWHERE\\CODL1.LZH"), nothing, {"lzh", "zip", "../nowhere"}},
    {"UnpackFails", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.bin(), "LHA.EXE", "create left.behind x;exit 3"); },
     says("LHA.EXE failed"),
     [](UpdatePackageTest& t) {
       // The script leaves left.behind in the working directory before it fails, so the cleanup
       // has to remove a directory that is not empty. The size is asserted because the next line
       // indexes the first run.
       ASSERT_EQ(t.fake_runs().size(), 1u);
       EXPECT_EQ(t.fake_runs()[0].cwd, t.work_dir().string());
     }},
    {"UnpackKilled", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.bin(), "LHA.EXE", "signal 9"); },
     says("LHA.EXE failed"), nothing},
    {"UnpackFailsNamesTheUnpackProgram",
     [](UpdatePackageTest& t, Package& e) { t.write_package(e, "ZIP"); },
     [](UpdatePackageTest& t) { t.script_program(t.bin(), "PKUNZIP.EXE", "exit 1"); },
     says("PKUNZIP.EXE failed"), nothing, {"zip", "zip", "{old}"}},
    {"ApplierFails", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.start(), "MENDO.EXE", "create $$$.$$$ half;exit 1"); },
     says("MENDO(..\\beta.txt) failed"), delta_file_kept},
    {"ApplierFailsAfterAnEarlierMemberWasRebuilt", with_epsilon_changed_first,
     [](UpdatePackageTest& t) { t.set_env("FAKE_APPLIER_FAILS_ON", "beta.txt"); },
     says("MENDO(..\\beta.txt) failed"),
     [](UpdatePackageTest& t) {
       // epsilon.txt has its turn before beta.txt fails, so its delta file has to be put back
       // after a successful rebuild, while beta.txt's was never replaced.
       EXPECT_EQ(read_file(t.start() / "epsilon.txt"), fake_delta("epsilon, second edition\n"));
       delta_file_kept(t);
     }},
    {"ApplierKilled", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.start(), "MENDO.EXE", "signal 15"); },
     says("MENDO(..\\beta.txt) failed"), delta_file_kept},
    {"ApplierLeavesNoOutput", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.start(), "MENDO.EXE", "exit 0"); },
     says("rename($$$.$$$, ..\\beta.txt) failed"), delta_file_kept},
    {"OldMemberMissing", as_written,
     [](UpdatePackageTest& t) {
       // The index is written by now and still lists gamma.dat; only the archive loses it, so
       // unpacking succeeds and the member is missed later.
       write_file(t.old_archive("LZH"), fake_archive(without(standard_package().old_members, "gamma.dat")));
     },
     says("Can't open file $odl$.wrk\\gamma.dat"), delta_file_kept},
    {"OldMemberWithWrongDigest",
     [](UpdatePackageTest&, Package& e) {
       // The content stays intact and the recorded digest is the wrong one;
       // NewMemberWithWrongDigest does the reverse and damages the file.
       e.old_digest_override["gamma.dat"] = digest_of("another gamma");
     },
     nothing, says("Old: gamma.dat     failed validation"), delta_file_kept},
    {"OldMemberWithLowerCaseDigest", alpha_with_lettered_digest, nothing,
     says("Old: alpha.txt     failed validation"), nothing},
    {"NewMemberMissing", as_written, [](UpdatePackageTest& t) { fs::remove(t.start() / "delta.txt"); },
     says("Can't open file delta.txt"), delta_file_kept},
    {"NewMemberWithWrongDigest", as_written,
     [](UpdatePackageTest& t) { write_file(t.start() / "delta.txt", "delta, damaged\n"); },
     says("New: delta.txt     failed validation"), delta_file_kept},
    {"NewArchiveExists", as_written,
     [](UpdatePackageTest& t) { write_file(t.start() / "CODL2.ZIP", "precious"); },
     says(".\\CODL2.ZIP already exists, aborting"),
     [](UpdatePackageTest& t) {
       // The name check comes before packing, so PKZIP.EXE must not have started and the file
       // already there keeps its content.
       EXPECT_EQ(read_file(t.start() / "CODL2.ZIP"), "precious");
       EXPECT_FALSE(ran(t, "PKZIP.EXE"));
       delta_file_kept(t);
     }},
    {"NewArchiveNameTakenByADirectory", as_written,
     [](UpdatePackageTest& t) { write_file(t.start() / "codl2.zip" / "inside", "inside"); },
     says(".\\CODL2.ZIP already exists, aborting"),
     [](UpdatePackageTest& t) { EXPECT_EQ(read_file(t.start() / "codl2.zip" / "inside"), "inside"); }},
    {"PackFails", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.bin(), "PKZIP.EXE", "create {/2} partial;exit 1"); },
     says("PKZIP.EXE failed"),
     [](UpdatePackageTest& t) {
       // The program did run and created a partial archive, so the missing file below means that
       // it was removed, not that it was never made. symlink_status examines the name itself, so
       // even a dangling link would count as present.
       EXPECT_TRUE(ran(t, "PKZIP.EXE"));
       EXPECT_FALSE(fs::exists(fs::symlink_status(t.start() / "CODL2.ZIP")));
     }},
    {"PackKilled", as_written,
     [](UpdatePackageTest& t) { t.script_program(t.bin(), "PKZIP.EXE", "create {/2} partial;signal 9"); },
     says("PKZIP.EXE failed"),
     [](UpdatePackageTest& t) { EXPECT_FALSE(fs::exists(fs::symlink_status(t.start() / "CODL2.ZIP"))); }},
#ifndef _WIN32
    // The response file is never written through a link; a write error is shown by the
    // hardening tests, which make the write fail by injection. (Wine shows a host's link as a
    // plain file, so this case is for POSIX only.)
    {"ResponseFileIsALink", as_written,
     [](UpdatePackageTest& t) { fs::create_symlink("/dev/full", t.start() / "codlgen.rsp"); },
     says("Can't open file codlgen.rsp"),
     [](UpdatePackageTest& t) {
       // The run stops before packing. The link stays, as the row's last flag says, and its target
       // must not have been deleted through it.
       EXPECT_FALSE(ran(t, "PKZIP.EXE"));
       EXPECT_TRUE(fs::exists("/dev/full"));
     },
     {"lzh", "zip", "{old}"}, false, true},
#endif
    {"ResponseFileCannotBeOpened", as_written,
     [](UpdatePackageTest& t) { fs::create_directory(t.start() / "codlgen.rsp"); },
     says("Can't open file codlgen.rsp"),
     [](UpdatePackageTest& t) {
       // Cleanup must leave this directory alone, since the run never opened a response file of
       // its own.
       EXPECT_TRUE(fs::is_directory(t.start() / "codlgen.rsp"));
       EXPECT_FALSE(ran(t, "PKZIP.EXE"));
     },
     {"lzh", "zip", "{old}"}, false, true},
};

// What the test itself keeps beside the starting directory; nothing else may appear there.
const std::set<std::string> OUTSIDE_ENTRIES = {"bin", "old", "start"};

class FailureTest : public UpdatePackageTest, public ::testing::WithParamInterface<FailureCase> {};

// Runs one row: set up, take snapshots, run, make the checks common to all rows, then the row's
// own.
TEST_P(FailureTest, EndsWithItsMessageAndLeavesOnlyWhatItShould) {
  const FailureCase& failure = GetParam();
  Package package = standard_package();
  failure.prepare(*this, package);
  // A prepare step may have written the package already, as UnpackFailsNamesTheUnpackProgram does
  // to get a ZIP archive; writing it again here would bring back the default type.
  if (!fs::exists(old_dir())) write_package(package);
  failure.arrange(*this);
  // Taken after arrange, so that whatever the row planted or removed counts as the state to be
  // kept.
  auto start_before = snapshot(start());
  auto outside_before = snapshot(old_dir());
  auto bin_before = snapshot(bin());
  std::vector<std::string> args = failure.args;
  for (std::string& arg : args)
    if (arg == "{old}") arg = old_dir().string();

  auto result = run(args);

  EXPECT_EQ(result.exit_code, 255) << describe(result);
  std::string expected = "Error: " + failure.message(*this) + "\n";
  // Progress lines such as "Applying deltas to: beta.txt" may come first, so only the tail is
  // compared. Were err shorter than the message, the unsigned subtraction below would wrap and
  // substr would throw; the assertion ends the test before that.
  ASSERT_GE(result.err.size(), expected.size()) << describe(result);
  EXPECT_EQ(result.err.substr(result.err.size() - expected.size()), expected) << describe(result);
  EXPECT_EQ(fs::exists(work_dir()), failure.work_dir_stays);
  EXPECT_EQ(fs::exists(fs::symlink_status(start() / "codlgen.rsp")), failure.response_file_stays);
  // Whatever the stage, the starting directory is left as it was: every delta file back.
  EXPECT_EQ(snapshot(start()), start_before);
  EXPECT_EQ(snapshot(old_dir()), outside_before);
  EXPECT_EQ(snapshot(bin()), bin_before);
  // Reports additions only: a missing entry would go unnoticed here.
  for (const std::string& name : testsupport::list_directory(root()))
    EXPECT_TRUE(OUTSIDE_ENTRIES.count(name)) << name << " appeared beside the starting directory";
  failure.check(*this);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stages, FailureTest, ::testing::ValuesIn(FAILURES),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rebuild_test
