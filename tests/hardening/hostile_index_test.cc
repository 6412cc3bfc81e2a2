// Index files whose content is hostile or malformed, end to end with fake external programs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>

#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using testsupport::describe;

class HostileIndex : public UpdatePackageTest {
 protected:
  // Runs on the package and checks the refusal: the one error line, exit code 255, and nothing
  // changed anywhere (the refusal comes before the working directory exists).
  void expect_refusal(const Package& package, const std::string& error) {
    write_package(package);
    Snapshot before = snapshot(root());
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(error_lines(result), std::vector<std::string>{"Error: " + error}) << describe(result);
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
};

Package with_ndx_line(const std::string& line) {
  Package package = package_with_two_deltas();
  package.ndx_lines.push_back(line);
  return package;
}

Package with_old_member(const std::string& name) {
  Package package = package_with_two_deltas();
  package.old_members.push_back({name, "hostile\n"});
  return package;
}

Package with_tags(const std::string& old_tag, const std::string& new_tag) {
  Package package = package_with_two_deltas();
  package.old_tag = old_tag;
  package.new_tag = new_tag;
  return package;
}

struct RefusalCase {
  const char* label;
  Package package;
  std::string error;
};

TEST_F(HostileIndex, RefusesNamesAndTagsThatCouldLeaveTheirDirectory) {
  const std::vector<RefusalCase> cases = {
      {"changed member climbing up", with_ndx_line("* ..\\x"), "Invalid member name ..\\x"},
      {"added member with a slash", with_ndx_line("+ sub/x.txt"), "Invalid member name sub/x.txt"},
      {"kept member with a drive", with_ndx_line("  C:x.txt"), "Invalid member name C:x.txt"},
      {"kept member absolute", with_ndx_line("= \\etc\\passwd"), "Invalid member name \\etc\\passwd"},
      {"changed member \"..\"", with_ndx_line("* .."), "Invalid member name .."},
      {"added member with a control byte", with_ndx_line("+ a\x01" "b.txt"), "Invalid member name a\x01" "b.txt"},
      {"added member with a tab inside", with_ndx_line("+ a\tb.txt"), "Invalid member name a\tb.txt"},
      {"wildcard member", with_ndx_line("+ *.*"), "Invalid member name *.*"},
      {"old member absolute", with_old_member("/tmp/x"), "Invalid member name /tmp/x"},
      {"old member climbing up", with_old_member("..\\..\\x"), "Invalid member name ..\\..\\x"},
      {"old edition tag climbing up", with_tags("..\\..\\x", "2"), "Invalid edition tag ..\\..\\x"},
      {"new edition tag absolute", with_tags("1", "/tmp/x"), "Invalid edition tag /tmp/x"},
      {"new edition tag with a drive", with_tags("1", "C:2"), "Invalid edition tag C:2"},
      {"old edition tag with a bell", with_tags("1\a", "2"), "Invalid edition tag 1\a"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_root("case");
    expect_refusal(c.package, c.error);
  }
}

TEST_F(HostileIndex, RefusesAnIndexOfMoreThan512Pieces) {
  for (const char* name : {"codlings.ndx", "codlings.old", "codlings.new"}) {
    SCOPED_TRACE(name);
    fresh_root("case");
    Package package = package_with_two_deltas();
    std::string text;
    for (int i = 0; i < 513; ++i) text += "- removed" + std::to_string(i) + "\n";
    package.raw_index_files[name] = text;
    std::string display = name;
    for (char& c : display) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expect_refusal(package, display + " has more than 512 lines");
  }
}

// Names with blanks are ordinary DOS-unfriendly names, not hostile ones: each reaches the
// programs as one word.
TEST_F(HostileIndex, MembersAndTagsWithBlanksAreRebuiltAndPacked) {
  Package package = with_tags("1 x", "2 y");
  package.ndx_lines.push_back("* my file.txt changed");
  package.old_members.push_back({"my file.txt", "blank, first\n"});
  package.new_members.push_back({"my file.txt", "blank, second\n"});
  package.start_files.push_back({"my file.txt", fake_delta("blank, second\n")});
  write_package(package);
  testsupport::RunResult result = run_standard();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(testsupport::read_file(start() / "my file.txt"), "blank, second\n");
  std::string archive = testsupport::read_file(start() / "CODL2 Y.ZIP");
  EXPECT_NE(archive.find("my file.txt\n14\nblank, second\n"), std::string::npos) << archive;
  EXPECT_FALSE(fs::exists(work_dir()));
}

TEST_F(HostileIndex, A512PieceIndexStillFits) {
  Package package = package_with_two_deltas();
  while (package.ndx_lines.size() < 512) package.ndx_lines.push_back("- gone" + std::to_string(package.ndx_lines.size()));
  write_package(package);
  testsupport::RunResult result = run_standard();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
}

// A last line without a line feed is a usable line: here the only line that names eps.txt.
TEST_F(HostileIndex, AnIndexWithoutAFinalLineFeedKeepsItsLastLine) {
  Package package = package_with_two_deltas();
  std::string ndx;
  for (const std::string& line : package.ndx_lines)
    if (line.find("eps.txt") == std::string::npos) ndx += line + "\n";
  ndx += "* eps.txt      changed";
  package.raw_index_files["codlings.ndx"] = ndx;
  write_package(package);
  testsupport::RunResult result = run_standard();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(testsupport::read_file(start() / "eps.txt"), "eps, second edition\n");
  EXPECT_NE(testsupport::read_file(start() / "CODL2.ZIP").find("eps, second edition"), std::string::npos);
}

// A codlings.old of its tag alone, without a line feed: no old member is checked, and the
// kept and changed members still come from the archive.
TEST_F(HostileIndex, AnIndexWithNoLineFeedAtAllIsItsTag) {
  Package package = package_with_two_deltas();
  package.raw_index_files["codlings.old"] = "1";
  write_package(package);
  testsupport::RunResult result = run_standard();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(console_text().find("Old: "), std::string::npos) << console_text();
}

// Lines the producer never writes. A line of 79 or 80 characters leaves a piece that starts
// with no name in column 2; the run lists it as the working directory itself, which the
// packer refuses, and the archive it may have begun is removed. A NUL byte ends the line for
// every reader, so the member's name is cut short and its delta run fails. Every such run ends
// as a failure, with the starting directory as it was.
struct MalformedCase {
  const char* label;
  std::string line;
  std::string error;
};

TEST_F(HostileIndex, MalformedLinesEndInOneFailure) {
  const std::vector<MalformedCase> cases = {
      {"79 characters", "+ delta.txt" + std::string(68, '.'), "Error: PKZIP.EXE failed"},
      {"80 characters", "+ delta.txt" + std::string(69, '.'), "Error: PKZIP.EXE failed"},
      {"NUL byte in a changed member's name", std::string("* be\0ta.txt", 11), "Error: MENDO(..\\be) failed"},
      {"a changed member without a name", "*", "Error: MENDO(..\\) failed"},
      // The second turn finds the rebuilt member where the delta was: it is no delta.
      {"a changed member listed twice", "* BETA.TXT     again", "Error: MENDO(..\\BETA.TXT) failed"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_root("case");
    write_package(with_ndx_line(c.line));
    Snapshot before = snapshot(start());
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), c.error) << describe(result);
    EXPECT_FALSE(fs::exists(work_dir()));
    EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP"));
    // Every delta applied before the failure is back.
    EXPECT_EQ(changed_entries(before, snapshot(start())), std::vector<std::string>{});
  }
}

// Paths that do not fit their 80-character buffers end the run with their own message, after
// the working directory was made, which the exit handler removes again.
TEST_F(HostileIndex, ArchivePathsTooLongForTheirBuffersAreRefused) {
  struct Case {
    const char* label;
    Package package;
    std::string directory;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"long old edition tag", with_tags(std::string(76, 'o'), "2"), "", "Old archive path too long"},
      {"long new edition tag", with_tags("1", std::string(76, 'n')), "", "New archive path too long"},
      {"long directory argument", package_with_two_deltas(), std::string(100000, 'd'), "Old archive path too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fresh_root("case");
    write_package(c.package);
    Snapshot before = snapshot(start());
    testsupport::RunResult result =
        run({"lzh", "zip", c.directory.empty() ? old_dir().string() : c.directory});
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), "Error: " + c.error);
    for (const std::string& name : changed_entries(before, snapshot(start())))
      EXPECT_TRUE(name == "beta.txt" || name == "eps.txt") << name;
    EXPECT_FALSE(fs::exists(work_dir()));
  }
}

// An index file that is a link to an endless device ends at the 512-piece limit.
// An index file that is no file: a link to a device that reads without end, or a FIFO, whose
// open would wait for a writer for ever. Either is refused at once, as a file that cannot be
// opened.
TEST_F(HostileIndex, AnIndexFileThatIsNoRegularFileIsRefusedAtOnce) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    fresh_root("case");
    write_package(package_with_two_deltas());
    fs::remove(start() / "codlings.ndx");
    if (fifo)
      ASSERT_EQ(mkfifo((start() / "codlings.ndx").c_str(), 0600), 0);
    else
      fs::create_symlink("/dev/zero", start() / "codlings.ndx");
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(error_lines(result), std::vector<std::string>{"Error: Can't open file codlings.ndx"});
  }
}

// Arguments far longer than any buffer are cut in the message, never written past it.
TEST_F(HostileIndex, AHugeArchiveTypeArgumentIsReportedCutShort) {
  testsupport::RunResult result = run({std::string(100000, 'z'), "zip", old_dir().string()});
  EXPECT_EQ(result.exit_code, 255) << describe(result);
  std::vector<std::string> errors = error_lines(result);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Error: ZZZZ", 0), 0u);
  EXPECT_LT(errors[0].size(), 32768u + 8);
}

}  // namespace
}  // namespace hardening
