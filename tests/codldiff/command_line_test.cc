// codldiff's command line: help and version, wrong command lines, and codldiff digest with the
// lines it prints and reads back with --check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "codldiff/make_fixture.h"
#include "support/reference_digest.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::write_file;

testsupport::RunResult run_in(const fs::path& dir, const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.working_dir = dir;
  options.environment = {{"PATH", host_path()}};
  return testsupport::run_program(codldiff_binary(), args, options);
}

struct CommandLine {
  const char* title;
  std::vector<std::string> args;
  int exit_code;
  std::string out_starts, err_starts;  // what each stream begins with; "" for nothing at all
};

const CommandLine COMMAND_LINES[] = {
    {"Help", {"--help"}, 0, "usage: codldiff make OLD_DIR", ""},
    {"ShortHelp", {"-h"}, 0, "usage: codldiff make OLD_DIR", ""},
    {"Version", {"--version"}, 0, "codldiff " PROJECT_VERSION "\n", ""},
    {"UnknownCommand", {"frob", "x"}, 2, "", "codldiff: unknown command 'frob'\nusage: codldiff make"},
    {"UnknownOption", {"--frob"}, 2, "", "codldiff: unknown command '--frob'\nusage: codldiff make"},
    {"NoCommand", {}, 2, "", "usage: codldiff make OLD_DIR"},
    {"MakeHelp", {"make", "--help"}, 0, "usage: codldiff make OLD_DIR", ""},
    {"DigestHelp", {"digest", "-h"}, 0, "usage: codldiff digest FILE...\n", ""},
    {"DigestWithoutFiles", {"digest"}, 2, "", "usage: codldiff digest FILE...\n"},
    {"CheckWithoutList", {"digest", "--check"}, 2, "", "usage: codldiff digest FILE...\n"},
    {"DigestUnknownOption", {"digest", "-x", "a"}, 2, "", "usage: codldiff digest FILE...\n"},
    {"CodlgenHelp", {"codlgen", "--help"}, 0, "usage: codldiff codlgen [--from PROGRAM] PACKAGE_DIR OUT_FILE\n", ""},
    {"CodlgenWithoutOutFile", {"codlgen", "package"}, 2, "", "usage: codldiff codlgen [--from"},
    {"CodlgenWithThreeOperands", {"codlgen", "a", "b", "c"}, 2, "", "usage: codldiff codlgen [--from"},
    {"CodlgenFromWithoutProgram", {"codlgen", "a", "b", "--from"}, 2, "", "usage: codldiff codlgen [--from"},
    {"CodlgenFromTwice", {"codlgen", "--from", "x", "--from", "y", "a", "b"}, 2, "", "usage: codldiff codlgen [--from"},
    {"CodlgenUnknownOption", {"codlgen", "-x", "a", "b"}, 2, "", "usage: codldiff codlgen [--from"},
    {"SettingsHelp", {"settings", "-h"}, 0, "usage: codldiff settings PROGRAM\n", ""},
    {"SettingsWithoutProgram", {"settings"}, 2, "", "usage: codldiff settings PROGRAM\n"},
    {"SettingsOfTwoPrograms", {"settings", "a", "b"}, 2, "", "usage: codldiff settings PROGRAM\n"},
    {"SettingsOfAMissingFile", {"settings", "nosuch"}, 1, "",
     "codldiff settings: cannot read nosuch: No such file or directory\n"},
    {"SettingsOfADirectory", {"settings", "."}, 1, "", "codldiff settings: cannot read .: Is a directory\n"},
    {"MissingFile", {"digest", "nosuch"}, 1, "",
     "codldiff: cannot read nosuch: No such file or directory\n"},
    {"Directory", {"digest", "."}, 1, "", "codldiff: cannot read .: Is a directory\n"},
    {"MissingList", {"digest", "--check", "nosuch"}, 1, "",
     "codldiff: cannot read nosuch: No such file or directory\n"},
    {"MissingDescriptions", {"make", "a", "b", "c", "--old-tag", "1", "--new-tag", "2",
                             "--describe", "nosuch"}, 1, "",
     "codldiff make: old edition: cannot read a: No such file or directory\n"
     "codldiff make: new edition: cannot read b: No such file or directory\n"
     "codldiff make: descriptions: cannot read nosuch: No such file or directory\n"},
    {"OutDirInMissingDirectory", {"make", ".", ".", "nosuch/out", "--old-tag", "1", "--new-tag", "2"},
     1, "", "codldiff make: output: cannot create nosuch/out: No such file or directory\n"},
};

class CommandLineTest : public testsupport::TempDirTest,
                        public ::testing::WithParamInterface<CommandLine> {};

TEST_P(CommandLineTest, AnswersAsItsUsersExpect) {
  const CommandLine& line = GetParam();
  auto result = run_in(temp_dir.path(), line.args);
  EXPECT_EQ(result.exit_code, line.exit_code) << describe(result);
  EXPECT_TRUE(result.out.starts_with(line.out_starts) && (result.out.empty() == line.out_starts.empty()))
      << result.out;
  EXPECT_TRUE(result.err.starts_with(line.err_starts) && (result.err.empty() == line.err_starts.empty()))
      << result.err;
}

INSTANTIATE_TEST_SUITE_P(Each, CommandLineTest, ::testing::ValuesIn(COMMAND_LINES),
                         [](const auto& info) { return std::string(info.param.title); });

class DigestTest : public MakeTest {};

// One line per file that can be read, the digest, two blanks and the name as given; a file that
// cannot be read is named with the reason and the others are still printed.
TEST_F(DigestTest, PrintsDigestAndNameAndGoesOnPastAnUnreadableFile) {
  write_file(temp_dir / "a.txt", "alpha\n");
  write_file(temp_dir / "sub dir/B.TXT", "beta\n");
  std::string a = digest(temp_dir / "a.txt"), b = digest(temp_dir / "sub dir/B.TXT");
  ASSERT_EQ(a.size(), 8u);
  auto result = run_in(temp_dir.path(), {"digest", "a.txt", "missing", "sub dir/B.TXT"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, a + "  a.txt\n" + b + "  sub dir/B.TXT\n");
  EXPECT_EQ(result.err, "codldiff: cannot read missing: No such file or directory\n");
}

// A file longer than the pieces codldiff reads it in, its length not a multiple of them: the digest
// is the reference's, with the settings codldiff is built with.
TEST_F(DigestTest, DigestsEveryByteOfAFileOfSomeMebibytes) {
  std::string content(4 * 1024 * 1024 + 4097, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131 + (i >> 11)) & 0xFF);
  write_file(temp_dir / "long.bin", content);
  auto result = run_in(temp_dir.path(), {"digest", "long.bin"});
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  uint16_t start = static_cast<uint16_t>(std::strtoul(BUILT_CRC_START, nullptr, 0));
  EXPECT_EQ(result.out, reference::digest(content, start, BUILT_PERMUTATION) + "  long.bin\n");
}

// codlgen finds names without regard to case, but digest names exactly the file given.
TEST_F(DigestTest, TakesNoOtherSpellingOfTheName) {
  write_file(temp_dir / "README", "x\n");
  auto result = run_in(temp_dir.path(), {"digest", "readme"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "codldiff: cannot read readme: No such file or directory\n");
}

TEST_F(DigestTest, ChecksTheLinesItPrinted) {
  write_file(temp_dir / "a.txt", "alpha\n");
  write_file(temp_dir / "b.txt", "beta\n");
  auto printed = run_in(temp_dir.path(), {"digest", "a.txt", "b.txt"});
  ASSERT_EQ(printed.exit_code, 0) << describe(printed);
  write_file(temp_dir / "list", printed.out);

  auto all_ok = run_in(temp_dir.path(), {"digest", "--check", "list"});
  EXPECT_EQ(all_ok.exit_code, 0) << describe(all_ok);
  EXPECT_EQ(all_ok.out, "a.txt: OK\nb.txt: OK\n");
  EXPECT_EQ(all_ok.err, "");

  write_file(temp_dir / "b.txt", "beta, changed\n");
  auto one_failed = run_in(temp_dir.path(), {"digest", "--check", "list"});
  EXPECT_EQ(one_failed.exit_code, 1);
  EXPECT_EQ(one_failed.out, "a.txt: OK\nb.txt: FAILED\n");
}

// Lines that cannot be checked fail the check, each said on the error stream; the others are
// still checked. A list written with CR LF line ends reads as well.
TEST_F(DigestTest, CheckReportsMissingFilesAndMalformedLines) {
  write_file(temp_dir / "a.txt", "alpha\n");
  std::string a = digest(temp_dir / "a.txt");
  write_file(temp_dir / "list", a + "  a.txt\r\n" + "00000000  gone.txt\r\n" + a + " a.txt\n" +
                                    "not a digest line\n" + "0000000g  a.txt\n" + a + "  a.txt\n");
  auto result = run_in(temp_dir.path(), {"digest", "--check", "list"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "a.txt: OK\ngone.txt: FAILED\na.txt: OK\n");
  EXPECT_EQ(result.err,
            "codldiff: cannot read gone.txt: No such file or directory\n"
            "codldiff: list: line 3 is not of the form \"DIGEST  NAME\"\n"
            "codldiff: list: line 4 is not of the form \"DIGEST  NAME\"\n"
            "codldiff: list: line 5 is not of the form \"DIGEST  NAME\"\n");
}

// A FIFO under a name codldiff reads held it in open until some writer came; it is no file, and
// is refused at once with the message for a file that cannot be read.
TEST_F(DigestTest, ANameThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((temp_dir / "fifo").c_str(), 0600), 0);
  put_old("A.TXT", "one\n");
  put_new("A.TXT", "two\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"digest", "fifo"}, "codldiff: cannot read fifo: not a regular file\n"},
      {{"digest", "/dev/zero"}, "codldiff: cannot read /dev/zero: not a regular file\n"},
      {{"digest", "--check", "fifo"}, "codldiff: cannot read fifo: not a regular file\n"},
      {{"make", "old", "new", "out", "--old-tag", "1", "--new-tag", "2", "--describe", "fifo"},
       "codldiff make: descriptions: cannot read fifo: not a regular file\ncodldiff make: nothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    auto result = run_in(temp_dir.path(), c.args);
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(fs::exists(out_dir()));
  }
}

// Started with standard output closed, codldiff has it on the null device: the package it made
// is no failure because there was nowhere to print the summary (before, the make wrote the
// package and then exited 1).
TEST_F(DigestTest, MakeWithStandardOutputClosedSucceeds) {
  put_old("A.TXT", "one\n");
  put_new("A.TXT", "two\n");
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = {{"PATH", host_path()}};
  auto result = testsupport::run_program(
      WITHOUT_STREAMS_BINARY,
      {"1", codldiff_binary().string(), "make", "old", "new", "out", "--old-tag", "1", "--new-tag", "2"}, options);
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_TRUE(fs::exists(out_dir() / "A.TXT"));
}

// A malformed line fails the check by itself, with every file that it names found whole.
TEST_F(DigestTest, AMalformedLineAmongGoodOnesFailsTheCheck) {
  write_file(temp_dir / "a.txt", "alpha\n");
  std::string a = digest(temp_dir / "a.txt");
  write_file(temp_dir / "list", a + "  a.txt\n" + a + "\ta.txt\n" + a + "  a.txt\n");
  auto result = run_in(temp_dir.path(), {"digest", "--check", "list"});
  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "a.txt: OK\na.txt: OK\n");
  EXPECT_EQ(result.err, "codldiff: list: line 2 is not of the form \"DIGEST  NAME\"\n");
}

// The index digests that codldiff make prints are such lines: run in OUT_DIR, they check the
// package's index files.
TEST_F(DigestTest, MakePrintsLinesThatCheckThePackage) {
  put_old("A.TXT", "one\n");
  put_new("A.TXT", "two\n");
  auto made = make();
  ASSERT_EQ(made.exit_code, 0) << describe(made);
  std::string lines;
  for (const char* index : {"codlings.ndx", "codlings.old", "codlings.new"})
    lines += printed_digest(made.out, index) + "  " + index + "\n";
  write_file(temp_dir / "index.list", lines);
  auto checked = run_in(out_dir(), {"digest", "--check", (temp_dir / "index.list").string()});
  EXPECT_EQ(checked.exit_code, 0) << describe(checked);
  EXPECT_EQ(checked.out, "codlings.ndx: OK\ncodlings.old: OK\ncodlings.new: OK\n");
}

}  // namespace
}  // namespace codldiff_test
