// The entry stage of the real program: the usage text, the archive types and the archive programs.
// Each run starts in a fresh directory with fake archive programs on PATH. Later stages may follow
// a run that passes the entry stage, so such runs are checked only for what the entry stage says.
#include <gtest/gtest.h>

#include "support/archiver_rows.h"
#include "support/test_support.h"

namespace {

using namespace testsupport;
using Names = std::vector<std::string>;

// Runs the real codlgen program with chosen arguments and chosen fake archive programs, then
// checks how its entry stage answers. A test installs the fakes it wants found, starts the program
// through the fixture, and passes the result to one of two checks: one for a run that the stage
// ended, one for a run that got past it. The text below is compared whole with the error output,
// so a change to its spacing or spelling must be made in the program as well.
const char* const USAGE_TEXT =
    "\n"
    "Usage: CODLGEN rd_arc wr_arc old_codl_dir\n"
    "\n"
    "Where: \"rd_arc\" is the type of the old CODLINGS archive (LZH, ARJ, or ZIP).\n"
    "       \"wr_arc\" is the type of the new CODLINGS archive to be created.\n"
    "       \"old_codl_dir\" is where to locate the old CODLINGS archive.\n"
    "\n"
    "Notes: All CODLDIFF files must have been unarchived in the current directory\n"
    "       where the new CODLINGS file will also be built.\n"
    "\n"
    "       CODLGEN requires that all archive utilities be available in the PATH.\n"
    "\n"
    "       If \"LZH\" is specifed, then LHA.EXE is used.\n"
    "       If \"ARJ\" is specifed, then ARJ.EXE is used.\n"
    "       If \"ZIP\" is specifed, then PKZIP.EXE and PKUNZIP.EXE are used.\n"
    "\n";

// Every archiver of the table, read once main runs (not while the files are set up).
Names all_programs() { return testsupport::archiver_programs(); }

// Keeps three things side by side in the temporary directory: start, where the program runs, bin,
// the only directory on PATH, and fake.log. With the fakes and the log outside start, a listing of
// start shows just what the program itself left there.
class EntryTest : public TempDirTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(start());
    write_file(start() / "codlings.ndx", "");  // something the stage must leave alone
  }

  std::filesystem::path start() const { return temp_dir / "start"; }
  std::filesystem::path bin() const { return temp_dir / "bin"; }

  void install_programs(const Names& names) const {
    for (const std::string& name : names) install_fake_program(bin(), name);
  }

  // Without with_path no PATH is put in the options, so a program can be found only by some other
  // route, such as the starting directory.
  RunResult run(const Names& args, bool with_path = true) const {
    RunOptions options;
    options.working_dir = start();
    options.argv0 = "CODLGEN";
    options.environment["FAKE_PROGRAM_LOG"] = (temp_dir / "fake.log").string();
    if (with_path) options.environment["PATH"] = bin().string();
    return run_program(codlgen_binary(), args, options);
  }

  // A run that the entry stage ended: one error line, nothing on stdout, nothing left behind.
  void expect_entry_failure(const RunResult& result, const std::string& message) const {
    // The whole error output is compared, so a second message or the usage text after the error
    // fails the check too.
    EXPECT_EQ(result.err, "Error: " + message + "\n") << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_EQ(list_directory(start()), Names{"codlings.ndx"}) << "nothing may be left behind";
    // The runs of one test share this log and nothing here clears it, so a program started by an
    // earlier run of the same test fails this check as well.
    EXPECT_TRUE(read_fake_log(temp_dir / "fake.log").empty()) << "no program may run";
  }

  // A run that passed the entry stage: none of its messages appeared.
  static void expect_entry_passed(const RunResult& result) {
    EXPECT_TRUE(result.exited()) << describe(result);
    EXPECT_EQ(result.err.find("is not a valid archive type"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Can't locate"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Usage:"), std::string::npos) << result.err;
  }
};

TEST_F(EntryTest, TooFewArgumentsShowTheUsageText) {
  install_programs(all_programs());
  // With every archiver installed, a missing program cannot be what ends these runs; only the
  // argument count can.
  for (const Names& args : {Names{}, Names{"lzh"}, Names{"lzh", "zip"}}) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments");
    RunResult result = run(args);
    EXPECT_EQ(result.err, USAGE_TEXT);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(list_directory(start()), Names{"codlings.ndx"});
  }
}

// A type added to the archiver table must be added to the usage text too: the list of types and a
// line that names its programs.
TEST_F(EntryTest, TheUsageTextNamesEveryTypeOfTheTableAndItsPrograms) {
  install_programs(all_programs());
  const std::string usage = run({}).err;
  const size_t types_at = usage.find("the old CODLINGS archive (");
  ASSERT_NE(types_at, std::string::npos) << usage;
  // Cut at the end of the line, so that a type named only in the notes further down does not count
  // as listed.
  const std::string types = usage.substr(types_at, usage.find('\n', types_at) - types_at);
  for (const ArchiverRow& row : archiver_rows()) {
    SCOPED_TRACE(row.type);
    EXPECT_NE(types.find(row.type), std::string::npos) << types;
    const size_t line_at = usage.find("If \"" + row.type + "\" is specifed, then ");
    // Must stop the test here: substr throws when it is given npos as its start.
    ASSERT_NE(line_at, std::string::npos) << usage;
    const std::string line = usage.substr(line_at, usage.find('\n', line_at) - line_at);
    EXPECT_NE(line.find(row.unpack_program), std::string::npos) << line;
    // A row that uses one program for both jobs, as LZH does with LHA.EXE, is satisfied by a
    // single mention.
    EXPECT_NE(line.find(row.pack_program), std::string::npos) << line;
  }
}

TEST_F(EntryTest, ArgumentsAfterTheThirdAreIgnored) {
  install_programs(all_programs());
  RunResult three = run({"lzh", "zip", "old"});
  RunResult more = run({"lzh", "zip", "old", "rar", "extra"});
  expect_entry_passed(more);
  // Whatever the later stages do with these arguments, both runs must do the same, so the results
  // are compared with each other and not with fixed text.
  EXPECT_EQ(more.err, three.err);
  EXPECT_EQ(more.out, three.out);
  EXPECT_EQ(more.exit_code, three.exit_code);

  // Valid types in the fourth and fifth places must not make up for a bad first one.
  expect_entry_failure(run({"rar", "zip", "old", "lzh", "lzh"}), "RAR is not a valid archive type");
}

TEST_F(EntryTest, TypesMatchWithoutRegardToCase) {
  install_programs(all_programs());
  for (const char* type : {"lzh", "Lzh", "LZH", "arj", "Zip"}) {
    SCOPED_TRACE(type);
    // The type is given in both places, so the lookups of rd_arc and wr_arc are both tried in each
    // spelling.
    expect_entry_passed(run({type, type, "old"}));
  }
}

TEST_F(EntryTest, AnUnknownTypeIsNamedInUpperCase) {
  install_programs(all_programs());
  // LZ and LZHX show that a type must match in full, neither as a prefix nor with letters to
  // spare. Nothing is trimmed: "lzh " keeps its blank, which gives two blanks in the message, and
  // an empty type leaves the message starting with one. When both types are bad, rd_arc is the one
  // named.
  struct Case {
    Names args;
    const char* message;
  } cases[] = {
      {{"LZ", "zip", "old"}, "LZ is not a valid archive type"},
      {{"lzhx", "zip", "old"}, "LZHX is not a valid archive type"},
      {{"lzh ", "zip", "old"}, "LZH  is not a valid archive type"},
      {{"rar", "zip", "old"}, "RAR is not a valid archive type"},
      {{"r-a_r1", "zip", "old"}, "R-A_R1 is not a valid archive type"},
      {{"rar", "bad", "old"}, "RAR is not a valid archive type"},
      {{"zip", "bad", "old"}, "BAD is not a valid archive type"},
      {{"lzh", "", "old"}, " is not a valid archive type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    expect_entry_failure(run(c.args), c.message);
  }
}

TEST_F(EntryTest, AMessageLongerThanTheScratchBufferIsCut) {
  std::string type(40000, 'q');
  std::string message = std::string(40000, 'Q') + " is not a valid archive type";
  // The uncut message has 40,000 + 28 characters; the first 32,767 are all Q, so the words after
  // the type are lost. The "Error: " prefix and the newline are not counted in that limit, since
  // the check adds them around the cut text.
  expect_entry_failure(run({type, "zip", "old"}), message.substr(0, 32767));
}

TEST_F(EntryTest, TheChecksRunInTheOrderOfTheEntrySequence) {
  // The order these cases fix is rd_arc's type, its unpack program, its pack program, wr_arc's
  // type, then wr_arc's programs. Several cases hold two faults at once, and the message shows
  // which check came first: with nothing installed, "arj" and "bad" must report ARJ.EXE and not
  // BAD.
  struct Case {
    const char* name;
    Names installed;
    Names args;
    const char* message;
  } cases[] = {
      {"rd_arc's programs come before wr_arc's type", {}, {"arj", "bad", "old"},
       "Can't locate ARJ.EXE"},
      {"the unpack program first", {}, {"zip", "lzh", "old"}, "Can't locate PKUNZIP.EXE"},
      {"then the pack program", {"PKUNZIP.EXE"}, {"zip", "lzh", "old"}, "Can't locate PKZIP.EXE"},
      {"wr_arc's type after rd_arc's programs", {"PKUNZIP.EXE", "PKZIP.EXE"}, {"zip", "bad", "old"},
       "BAD is not a valid archive type"},
      {"the pack program of wr_arc", {"LHA.EXE", "PKUNZIP.EXE"}, {"lzh", "zip", "old"},
       "Can't locate PKZIP.EXE"},
      {"the unpack program of wr_arc, though never run", {"LHA.EXE", "PKZIP.EXE"},
       {"lzh", "zip", "old"}, "Can't locate PKUNZIP.EXE"},
      {"wr_arc's row", {"LHA.EXE"}, {"lzh", "ARJ", "old"}, "Can't locate ARJ.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one bin, so fakes from the case before must go: a PKZIP.EXE left by the
    // fourth case would hide the failure that the fifth expects.
    std::filesystem::remove_all(bin());
    install_programs(c.installed);
    expect_entry_failure(run(c.args), c.message);
  }
}

TEST_F(EntryTest, ProgramsAreFoundInTheStartingDirectoryWithoutPath) {
  install_fake_program(start(), "LHA.EXE");
  expect_entry_passed(run({"lzh", "lzh", "old"}, /*with_path=*/false));

  // Removing the fake shows that it was what let the first run pass. It is also needed by the
  // failure check, which accepts nothing but codlings.ndx in start.
  std::filesystem::remove(start() / "LHA.EXE");
  expect_entry_failure(run({"lzh", "lzh", "old"}, /*with_path=*/false), "Can't locate LHA.EXE");
}

}  // namespace
