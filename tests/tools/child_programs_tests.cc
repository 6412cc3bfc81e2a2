// Running child programs: the command line, the program file, the statuses and the PATH fallback.
#include "tools/child_programs.h"

#include <gtest/gtest.h>

#include "tools/program_file.h"
#include "tools_fixture.h"

namespace {

using testsupport::write_executable;
using testsupport::write_file;

using Words = std::vector<std::string>;

// ---- The command line ---------------------------------------------------------------------

TEST_F(ChildServiceTest, TheLimitIsCountedOnTheJoinedLineWithoutTheOwnName) {
  install("TOOL.EXE");
  struct Case {
    const char* options;
    size_t path_length;
    const char* last;  // null: no third argument
    int16_t status;
  } cases[] = {
      {"a", 125, nullptr, 0},                    // "a" blank path: 127
      {"a", 126, nullptr, -1},                   // 128
      {"a -!@ -e", 105, "@codlgen.rsp", 0},      // 8 + 1 + 105 + 1 + 12 = 127
      {"a -!@ -e", 106, "@codlgen.rsp", -1},     // 128
  };
  size_t expected_runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " with a path of " + std::to_string(c.path_length));
    // This name alone exceeds the 127 characters allowed, so if argv[0] were counted, the first
    // and third case would be refused too.
    std::string own_name(200, 'N');  // not part of the command line
    std::string archive(c.path_length, 'x');
    const char* argv[] = {own_name.c_str(), c.options, archive.c_str(), c.last, nullptr};
    EXPECT_EQ(run_child("TOOL.EXE", argv), c.status);
    if (c.status == 0) ++expected_runs;
    // The log runs on through the cases: the count is 1 after the first, still 1 after the refused
    // line of 128 characters, and 2 after the third.
    EXPECT_EQ(runs().size(), expected_runs) << "a child must start only for a line that fits";
  }
}

TEST_F(ChildServiceTest, AnOptionTextArrivesAsWordsAndEveryOtherArgumentAsOne) {
  install("TOOL.EXE");
  const char* extraction[] = {"TOOL.EXE", "e -a1", "old dir\\CODL1.LZH", nullptr};
  const char* creation[] = {"TOOL.EXE", "a -!@ -e", ".\\CODL2.ARJ", "@codlgen.rsp", nullptr};
  // run_child_path must not split its first argument: "A B.TXT" holds a blank and stays one word,
  // while run_child breaks "e -a1" into two.
  const char* delta[] = {"MENDO.EXE", "A B.TXT", "$$$.$$$", "..\\A B.TXT", nullptr};
  ASSERT_EQ(run_child("TOOL.EXE", extraction), 0);
  ASSERT_EQ(run_child("TOOL.EXE", creation), 0);
  ASSERT_EQ(run_child_path("TOOL.EXE", delta), 0);
  auto log = runs();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].argv, (Words{"TOOL.EXE", "e", "-a1", "old dir\\CODL1.LZH"}));
  EXPECT_EQ(log[1].argv, (Words{"TOOL.EXE", "a", "-!@", "-e", ".\\CODL2.ARJ", "@codlgen.rsp"}));
  EXPECT_EQ(log[2].argv, (Words{"MENDO.EXE", "A B.TXT", "$$$.$$$", "..\\A B.TXT"}));
}

// ---- The program file ---------------------------------------------------------------------

TEST_F(ChildServiceTest, ProgramFileRule) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // in the case's own directory
    const char* path;                // relative to that directory
    const char* found;               // null: none
    bool executable = true;
  } cases[] = {
      {"COM before EXE", {"TOOL.COM", "TOOL.EXE"}, "TOOL", "TOOL.COM"},
      {"EXE when no COM", {"TOOL.EXE"}, "TOOL", "TOOL.EXE"},
      {"a point: the path itself", {"TOOL.EXE"}, "TOOL.EXE", "TOOL.EXE"},
      {"any extension is taken as given", {"TOOL.BIN"}, "TOOL.BIN", "TOOL.BIN"},
      {"without a point only COM and EXE", {"TOOL.BIN", "TOOL"}, "TOOL", nullptr},
      {"a point in a directory is no extension", {"SUB.D/TOOL.EXE"}, "SUB.D\\TOOL", "SUB.D\\TOOL.EXE"},
      {"nothing there", {}, "TOOL", nullptr},
      {"not executable", {"TOOL.EXE"}, "TOOL.EXE", nullptr, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory per case keeps the files of an earlier case from satisfying a later one. Its
    // name has no point, so the points seen are those of c.path: in case5\SUB.D\TOOL the point
    // stands before the last separator, and the extensions still have to be tried.
    std::string dir = "case" + std::to_string(index++);
    std::filesystem::create_directories(temp_dir / dir);
    for (const char* file : c.files) {
      if (c.executable)
        write_executable(temp_dir / dir / file, "x");
      else
        write_file(temp_dir / dir / file, "x");
    }
    const char* found = find_program_file((dir + "\\" + c.path).c_str());
    if (c.found == nullptr)
      EXPECT_EQ(found, nullptr) << found;
    else
      EXPECT_STREQ(found, (dir + "\\" + c.found).c_str());
  }
}

TEST_F(ChildServiceTest, ProgramPathLimits) {
  // A directory name of d characters gives "D\TOOL.EXE" of d + 9 and "D\TOOL" of d + 5.
  struct Case {
    size_t dir_length;
    const char* file;
    bool found;
  } cases[] = {
      {69, "TOOL.EXE", true},   // 78 as given
      {70, "TOOL.EXE", false},  // 79
      {69, "TOOL", true},       // 74, 78 with ".EXE"
      {70, "TOOL", false},      // 75
  };
  for (const Case& c : cases) {
    std::string dir(c.dir_length, 'd');
    // The program exists in each case, so a null result comes from the length alone. With a
    // directory of 70 characters "D\TOOL" has 75 and would fit by itself, but ".EXE" makes it 79,
    // one more than the 78 allowed.
    write_executable(temp_dir / dir / "TOOL.EXE", "x");
    std::string path = dir + "\\" + c.file;
    SCOPED_TRACE(std::to_string(path.size()) + " characters: " + path);
    EXPECT_EQ(find_program_file(path.c_str()) != nullptr, c.found);
  }
}

TEST_F(ChildServiceTest, RunChildAppendsTheExtension) {
  install("TOOL.EXE");
  const char* argv[] = {"TOOL", nullptr};
  EXPECT_EQ(run_child("TOOL", argv), 0);
  auto log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].name, "TOOL.EXE");
}

// ---- Statuses -----------------------------------------------------------------------------

TEST_F(ChildServiceTest, Statuses) {
  install("TOOL.EXE");
  // Written as executable, so that the search accepts it and the -1 comes from the failed load.
  write_executable(temp_dir / "JUNK.EXE", "neither a binary nor a script\n");
  struct Case {
    const char* name;
    const char* path;
    const char* script;
    // A signed 16-bit value keeps exit codes 0 to 255, endings by a signal from 0x0100 up, and -1
    // apart. For signal 15 the high byte is 1 and the low byte 0x0F, giving 0x010F.
    int16_t status;
  } cases[] = {
      {"success", "TOOL.EXE", "exit 0", 0},
      {"exit code", "TOOL.EXE", "exit 3", 3},
      {"highest exit code", "TOOL.EXE", "exit 255", 255},
      {"ended by SIGKILL: termination type 1, the signal below", "TOOL.EXE", "signal 9", 0x0109},
      {"ended by SIGTERM", "TOOL.EXE", "signal 15", 0x010F},
      {"no such program", "NONE.EXE", "", -1},
      {"a file the host will not load", "JUNK.EXE", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_script(c.script);
    const char* argv[] = {c.path, nullptr};
    EXPECT_EQ(run_child(c.path, argv), c.status);
    // The fixture has removed PATH, so run_child_path has no element to fall back on for NONE.EXE
    // and must agree with run_child.
    EXPECT_EQ(run_child_path(c.path, argv), c.status);
  }
}

// ---- The PATH fallback --------------------------------------------------------------------

class FallbackTest : public ChildServiceTest {
 protected:
  // The base class goes first: it records the directory that TearDown returns to and enters the
  // temporary directory. Seen from work/ below it, "..\MENDO.EXE" names a file directly in the
  // temporary directory; a test that puts none there gets "not found" from the first attempt.
  void SetUp() override {
    ChildServiceTest::SetUp();
    std::filesystem::create_directories(temp_dir / "work");
    std::filesystem::current_path(temp_dir / "work");
  }
  static int16_t run_applier(const char* path) {
    const char* argv[] = {"MENDO.EXE", "A.TXT", "$$$.$$$", "..\\A.TXT", nullptr};
    return run_child_path(path, argv);
  }
};

TEST_F(FallbackTest, TriesEachAbsoluteElementWithTheFileNameAlone) {
  install("work/MENDO.EXE");      // what an empty element would find
  install("work/bin/MENDO.EXE");  // what the relative element "bin" would find
  install("a/MENDO.EXE");         // the parent of a PATH directory
  auto wanted = install("a/far/MENDO.EXE");
  std::string too_long = (temp_dir / std::string(70, 'L')).string();
  install(std::string(70, 'L') + "/MENDO.EXE");
  // In order: an empty element, a relative one, one that is too long (its last part alone gives 70
  // + 1 + 9 = 80, over 78), a directory that does not exist, and the one that must match. None of
  // the first four may end the search. If "..\" were kept, a/far would lead to a/MENDO.EXE, so the
  // test also compares the program that ran.
  set_path(":bin:" + too_long + ":" + (temp_dir / "a" / "none").string() + ":" +
           (temp_dir / "a" / "far").string());
  EXPECT_EQ(run_applier("..\\MENDO.EXE"), 0);
  auto log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].program, wanted.string());
  EXPECT_EQ(log[0].argv, (Words{"MENDO.EXE", "A.TXT", "$$$.$$$", "..\\A.TXT"}));
}

TEST_F(FallbackTest, AnElementIsUsedWholeWhileTheProgramPathFits) {
  // element, a backslash and "MENDO.EXE" (9): 78 characters, the longest program file.
  std::string base = temp_dir.path().string() + "/";
  // The temporary path has to be short enough for this: the subtraction is unsigned and would wrap
  // for a base of more than 68 characters. The element gets 68, and 68 + 1 + 9 = 78.
  std::string longest = base + std::string(68 - base.size(), 'e');
  auto wanted = install(longest.substr(base.size()) + "/MENDO.EXE");
  set_path(longest);
  EXPECT_EQ(run_applier("..\\MENDO.EXE"), 0);
  auto log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].program, wanted.string());
}

TEST_F(FallbackTest, TheFirstElementThatStartsAChildDecides) {
  auto first = install("one/MENDO.EXE");
  install("two/MENDO.EXE");
  write_executable(temp_dir / "junk" / "MENDO.EXE", "not loadable\n");
  // Both programs would return 5, so the log has to tell which one ran. A nonzero exit code still
  // counts as a started child, and two/ must not be tried after it.
  set_script("exit 5");

  set_path((temp_dir / "one").string() + ":" + (temp_dir / "two").string());
  EXPECT_EQ(run_applier("..\\MENDO.EXE"), 5);
  auto log = runs();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].program, first.string());

  // A program that will not load is not "not found": the search ends there.
  set_path((temp_dir / "junk").string() + ":" + (temp_dir / "two").string());
  EXPECT_EQ(run_applier("..\\MENDO.EXE"), -1);
  EXPECT_EQ(runs().size(), 1u);
}

TEST_F(FallbackTest, OnlyAfterNotFound) {
  // A program that would run waits in this directory throughout, so the -1 of each case comes from
  // the condition it names. On the limit of 12: "..\MENDO.EXE" has 3 + 9 = 12 characters and
  // qualifies for the search, "..\x\MENDO.EXE" has 14.
  install("far/MENDO.EXE");
  std::string far = (temp_dir / "far").string();
  std::string long_name(130, 'x');
  struct Case {
    const char* name;
    const char* path;
    bool path_set;
    const char* junk_in_parent;  // an unloadable file put in the starting directory
    bool long_line;
  } cases[] = {
      {"a path of more than 12 characters", "..\\x\\MENDO.EXE", true, nullptr, false},
      {"no PATH", "..\\MENDO.EXE", false, nullptr, false},
      {"the first attempt would not load", "..\\MENDO.EXE", true, "MENDO.EXE", false},
      {"the command line is too long", "..\\MENDO.EXE", true, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path_set)
      set_path(far);
    else
      unsetenv("PATH");
    // From work/ the first attempt looks in this parent directory and finds the file. It is
    // removed after the case, or the next one could get its -1 from the failed load instead of the
    // long line.
    if (c.junk_in_parent) write_executable(temp_dir / c.junk_in_parent, "not loadable\n");
    const char* argv[] = {"MENDO.EXE", c.long_line ? long_name.c_str() : "A.TXT", nullptr};
    EXPECT_EQ(run_child_path(c.path, argv), -1);
    EXPECT_TRUE(runs().empty());
    if (c.junk_in_parent) std::filesystem::remove(temp_dir / c.junk_in_parent);
  }
}

TEST_F(FallbackTest, RunChildSearchesNoPath) {
  install("far/MENDO.EXE");
  set_path((temp_dir / "far").string());
  // With this path and PATH run_child_path would start the program; the -1 shows that run_child
  // does without the fallback.
  const char* argv[] = {"MENDO.EXE", nullptr};
  EXPECT_EQ(run_child("..\\MENDO.EXE", argv), -1);
  EXPECT_TRUE(runs().empty());
}

}  // namespace
