// What codldiff make refuses: each refusal names its cause, ends with a non-zero status and
// leaves OUT_DIR as it was.
#include <gtest/gtest.h>

#include <functional>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::write_file;

// Checks what make refuses by its exit status, its two output streams and the state of OUT_DIR.
// Two tables drive parameterised tests: a row of REFUSALS prepares files under the root that holds
// old/, new/ and out/, and a row of LIMITS gives numbers of members to create; each row then leads
// to one run of make. The plain tests add names that come close to a refusal but are taken,
// several refusals in one run, and wrong command lines, which end with status 2 where a refusal
// ends with 1.
struct Refusal {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* title;
  // Called when out/ already exists and is empty, so a row may put a file into it or replace it.
  std::function<void(const fs::path& root)> prepare;
  // The old tag, then the new one; empty stands for 9612 and 9701.
  std::vector<std::string> tags;
  std::vector<std::string> extra;
  std::string message;  // the line after "codldiff make: "
};

// With the default content a file put into both editions is the same in both, thus a kept member;
// rows that need a changed one pass two different texts.
void put(const fs::path& file, const std::string& content = "x\n") { write_file(file, content); }

// One character over the limit: .\CODL, 69 characters and .ZIP make 6 + 69 + 4 = 79. The
// parentheses matter, as braces would make a string of two characters. It stands above REFUSALS
// because that table copies it while it is initialised, and objects in one file are initialised in
// order.
const std::string TAG_OF_70(70, '7');

const Refusal REFUSALS[] = {
    {"LongName", [](const fs::path& r) { put(r / "new/LONGNAME1.TXT"); }, {}, {},
     "new edition: LONGNAME1.TXT is not a plain 8.3 file name"},
    {"BlankInName", [](const fs::path& r) { put(r / "old/a b.txt"); }, {}, {},
     "old edition: a b.txt is not a plain 8.3 file name"},
    {"DeviceName", [](const fs::path& r) { put(r / "new/NUL.TXT"); }, {}, {},
     "new edition: NUL.TXT is not a plain 8.3 file name"},
    {"Subdirectory", [](const fs::path& r) { fs::create_directory(r / "old/SUB"); }, {},
     {}, "old edition: SUB is a directory; an edition holds files only"},
    {"Link",
     [](const fs::path& r) {
       // The target exists and lies outside both editions, so the link itself is the cause of the
       // refusal.
       put(r / "elsewhere");
       fs::create_symlink(r / "elsewhere", r / "new/LINK.TXT");
     },
     {}, {}, "new edition: LINK.TXT is not a regular file"},
    {"CaseTwins",
     [](const fs::path& r) {
       // Needs a file system that tells case apart; elsewhere the second put would overwrite the
       // first file.
       put(r / "new/x.txt");
       put(r / "new/X.TXT");
     },
     {}, {}, "new edition: X.TXT and x.txt differ only in case, so DOS sees one file"},
    {"IndexNameInNew", [](const fs::path& r) { put(r / "new/Codlings.Old"); }, {}, {},
     "new edition: Codlings.Old is named like an index file, which the package brings itself"},
    {"OwnIndexInNew", [](const fs::path& r) { put(r / "new/codlings.ndx"); }, {}, {},
     "new edition: codlings.ndx is named like an index file, which the package brings itself"},
    {"ResponseFileInNew", [](const fs::path& r) { put(r / "new/CODLGEN.RSP"); }, {}, {},
     "new edition: CODLGEN.RSP is a name that the rebuild uses itself"},
    {"TagWithBackslash", [](const fs::path&) {}, {"96\\12", "9701"}, {},
     "old edition tag \"96\\12\" holds a character that no DOS file name may hold"},
    {"TagOfTwoPoints", [](const fs::path&) {}, {"9612", ".."}, {},
     "new edition tag \"..\" is not a name codlgen takes"},
    {"TagTooLong", [](const fs::path&) {}, {"9612", TAG_OF_70}, {},
     "new edition tag \"" + TAG_OF_70 +
         "\" is longer than 69 characters, so the archive path .\\CODL<tag>.ZIP would not fit 79 "
         "characters"},
    // What codlgen would take for its own files in the starting directory or the working one.
    {"ArchiverAdded", [](const fs::path& r) { put(r / "new/lha.exe"); }, {}, {},
     "new edition: lha.exe would be delivered where codlgen looks for LHA.EXE first, and would "
     "run in the place of that program"},
    {"ArchiverChanged",
     [](const fs::path& r) {
       // The two texts differ, so the member is delivered into the starting directory; a kept
       // program name is accepted, as TakesNamesThatTheRebuildNeverMeets shows with LHA.EXE.
       put(r / "old/Pkunzip.Com", "one\n");
       put(r / "new/Pkunzip.Com", "two\n");
     },
     {}, {},
     "new edition: Pkunzip.Com would be delivered where codlgen looks for PKUNZIP.COM first, and "
     "would run in the place of that program"},
    {"ApplierAdded", [](const fs::path& r) { put(r / "new/MENDO.EXE"); }, {}, {},
     "new edition: MENDO.EXE would be delivered where codlgen looks for MENDO.EXE first, and "
     "would run in the place of that program"},
    {"ApplierOutputInOld", [](const fs::path& r) { put(r / "old/$$$.$$$"); }, {}, {},
     "old edition: $$$.$$$ is the name of the file that the delta applier writes during a "
     "rebuild"},
    {"ApplierOutputKept",
     [](const fs::path& r) {
       // Same content on both sides: for this name even a kept member is refused, unlike the
       // program names, and the message blames the new edition.
       put(r / "old/$$$.$$$");
       put(r / "new/$$$.$$$");
     },
     {}, {},
     "new edition: $$$.$$$ is the name of the file that the delta applier writes during a "
     "rebuild"},
    {"NewArchiveNameAdded", [](const fs::path& r) { put(r / "new/codl9701.zip"); }, {}, {},
     "new edition: codl9701.zip would be delivered under the new archive's name, which codlgen "
     "then refuses to write"},
    {"NewArchiveNameOfAnotherType",
     [](const fs::path& r) {
       // The name clashes although the tag is written v2 and the type is not ZIP: case is ignored,
       // and the new archive may be of another type.
       put(r / "old/CODLV2.LZH", "one\n");
       put(r / "new/CODLV2.LZH", "two\n");
     },
     {"v1", "v2"}, {},
     "new edition: CODLV2.LZH would be delivered under the new archive's name, which codlgen "
     "then refuses to write"},
    {"SameTags", [](const fs::path&) {}, {"Spring", "SPRING"}, {},
     "the old and the new edition tag are the same, \"Spring\" and \"SPRING\" (case ignored), "
     "so both archives would have one name"},
    {"OutNotEmpty", [](const fs::path& r) { put(r / "out/stale.txt"); }, {}, {},
     "output: out is not empty"},
    {"OutIsAFile",
     [](const fs::path& r) {
       // fs::remove deletes a directory only when it is empty, as out/ still is here.
       fs::remove(r / "out");
       put(r / "out");
     },
     {}, {}, "output: out is not a directory"},
    {"OldDirMissing", [](const fs::path& r) { fs::remove(r / "old"); }, {}, {},
     "old edition: cannot read old: No such file or directory"},
    {"NewDirIsAFile",
     [](const fs::path& r) {
       fs::remove(r / "new");
       put(r / "new");
     },
     {}, {}, "new edition: new is not a directory"},
    {"DescriptionOfNoMember",
     [](const fs::path& r) {
       // a.txt names the member A.TXT in another case, while nosuch.txt matches nothing; the
       // message gives the latter in capitals.
       put(r / "old/A.TXT");
       put(r / "descriptions", "a.txt Letter A\nnosuch.txt Nothing\n");
     },
     {}, {"--describe", "descriptions"}, "descriptions: NOSUCH.TXT is a member of neither edition"},
    {"DeltaFails",
     [](const fs::path& r) {
       // The contents must differ, or no delta would be wanted and xdelta3 would not be called.
       // The status 3 in the message comes from the FAKE_SCRIPT that the test sets.
       put(r / "old/A.TXT", "one\n");
       put(r / "new/A.TXT", "two\n");
       fs::create_directory(r / "bin");
       testsupport::install_fake_program(r / "bin", "xdelta3");
     },
     {}, {}, "delta of A.TXT: xdelta3 exited with status 3"},
    {"NoXdelta3",
     [](const fs::path& r) {
       put(r / "old/A.TXT", "one\n");
       put(r / "new/A.TXT", "two\n");
       // Left empty: as the only directory along PATH, it hides an xdelta3 installed on the host.
       fs::create_directory(r / "bin");
     },
     {}, {}, "delta of A.TXT: xdelta3 not found along PATH (Debian package xdelta3)"},
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one under MakeTest.
class MakeRefusalTest : public MakeTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MakeRefusalTest, SaysWhyAndWritesNothing) {
  const Refusal& refusal = GetParam();
  fs::create_directory(out_dir());
  refusal.prepare(temp_dir.path());
  // Taken after prepare, so what a row itself puts there, such as stale.txt, is part of the state
  // that must survive.
  auto out_before = contents(out_dir());
  bool out_was_directory = fs::is_directory(out_dir());
  // A case that makes bin/ runs with bin/ alone along PATH, where a fake xdelta3 fails.
  std::map<std::string, std::string> environment;
  if (fs::exists(temp_dir / "bin"))
    environment = {{"PATH", (temp_dir / "bin").string()}, {"FAKE_SCRIPT", "exit 3"}};

  auto result = make(refusal.extra, environment,
                     refusal.tags.empty() ? std::vector<std::string>{"9612", "9701"} : refusal.tags);

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "");
  // The message is searched for, so other refusals may stand beside it; the line break at its end
  // keeps a longer message from passing.
  EXPECT_NE(result.err.find("codldiff make: " + refusal.message + "\n"), std::string::npos)
      << result.err;
  EXPECT_TRUE(result.err.ends_with("codldiff make: nothing written\n")) << result.err;
  // Compared apart from the contents, so that a file named out which turned into a directory, or
  // the reverse, is noticed.
  EXPECT_EQ(fs::is_directory(out_dir()), out_was_directory);
  EXPECT_EQ(contents(out_dir()), out_before);
}

// The title replaces the row's number, giving names such as
// Each/MakeRefusalTest.SaysWhyAndWritesNothing/LongName.
INSTANTIATE_TEST_SUITE_P(Each, MakeRefusalTest, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.title); });

// Names like those the rebuild uses, where codlgen never meets them: a kept or removed member
// stays in the working directory, which codlgen never searches for a program, and the old
// archive is read from the directory the user names.
TEST_F(MakeTest, TakesNamesThatTheRebuildNeverMeets) {
  put(old_dir() / "LHA.EXE", "kept\n");
  put(new_dir() / "LHA.EXE", "kept\n");
  put(old_dir() / "mendo.exe", "removed\n");
  // ARJ.TXT shares only its stem with a program, CODL9612.ZIP is the old archive's name and not
  // the new one's, and CODL970.ZIP is one digit short of the new tag 9701.
  put(new_dir() / "ARJ.TXT", "added\n");
  put(new_dir() / "CODL9612.ZIP", "added\n");
  put(new_dir() / "CODL970.ZIP", "added\n");
  auto result = make();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.err, "");
}

// A refusal does not end the checks: the tag's comes first, then the old edition's, then the new
// one's, with a single closing line. The whole error output is compared, so the order is fixed
// too.
TEST_F(MakeTest, ReportsEveryRefusalOfOneRun) {
  put(old_dir() / "BADNAME12.TXT");
  put(new_dir() / "codlings.new");
  auto result = make({}, {}, {"96:12", "9701"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err,
            "codldiff make: old edition tag \"96:12\" holds a character that no DOS file name may "
            "hold\n"
            "codldiff make: old edition: BADNAME12.TXT is not a plain 8.3 file name\n"
            "codldiff make: new edition: codlings.new is named like an index file, which the "
            "package brings itself\n"
            "codldiff make: nothing written\n");
  // This test does not create out/ beforehand, so a refused run must not leave even an empty
  // directory behind.
  EXPECT_FALSE(fs::exists(out_dir()));
}

TEST_F(MakeTest, AWrongCommandLineShowsTheUsage) {
  // In turn: no OUT_DIR, no --old-tag, --old-tag given twice, --new-tag without its value, and an
  // unknown option.
  const std::vector<std::vector<std::string>> command_lines = {
      {"make", "old", "new", "--old-tag", "1", "--new-tag", "2"},
      {"make", "old", "new", "out", "--new-tag", "2"},
      {"make", "old", "new", "out", "--old-tag", "1", "--new-tag", "2", "--old-tag", "3"},
      {"make", "old", "new", "out", "--old-tag", "1", "--new-tag"},
      {"make", "old", "new", "out", "--old-tag", "1", "--new-tag", "2", "--force"},
  };
  for (const auto& words : command_lines) {
    testsupport::RunOptions options;
    options.working_dir = temp_dir.path();
    auto result = testsupport::run_program(codldiff_binary(), words, options);
    EXPECT_EQ(result.exit_code, 2) << describe(result);
    EXPECT_NE(result.err.find("usage: codldiff make OLD_DIR NEW_DIR OUT_DIR"), std::string::npos)
        << result.err;
  }
  // One check after the loop covers all the command lines, since an out/ made by one of them would
  // still be there.
  EXPECT_FALSE(fs::exists(out_dir()));
}

// An index file holds 512 lines; codlings.ndx also has its own line, codlings.old and
// codlings.new their tag lines, and codlings.new the line of codlings.ndx.
struct Limit {
  const char* title;
  // Numbers of members found in one edition only, that is removed and added ones.
  int old_only, new_only;
  std::vector<std::string> refused;  // the messages, in order; empty when the package is made
};

const Limit LIMITS[] = {
    {"OldAtTheLimit", 511, 0, {}},
    {"OldOverTheLimit", 512, 0,
     {"codlings.ndx would have 513 lines; an index file holds at most 512",
      "codlings.old would have 513 lines; an index file holds at most 512"}},
    {"NewAtTheLimit", 0, 510, {}},
    {"NewOverTheLimit", 0, 511,
     {"codlings.new would have 513 lines; an index file holds at most 512"}},
};

class IndexLimitTest : public MakeTest, public ::testing::WithParamInterface<Limit> {};

TEST_P(IndexLimitTest, CountsTheLinesOfEachIndexFile) {
  const Limit& limit = GetParam();
  // Names such as O511.TXT stay within 8.3, and the different first letters keep a removed member
  // from matching an added one.
  for (int i = 0; i < limit.old_only; ++i) put(old_dir() / ("O" + std::to_string(i) + ".TXT"));
  for (int i = 0; i < limit.new_only; ++i) put(new_dir() / ("N" + std::to_string(i) + ".TXT"));
  auto result = make();
  if (limit.refused.empty()) {
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    return;
  }
  // Built from all the messages of the row, so a missing, additional or misplaced one fails the
  // comparison.
  std::string expected;
  for (const std::string& message : limit.refused) expected += "codldiff make: " + message + "\n";
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, expected + "codldiff make: nothing written\n");
  EXPECT_FALSE(fs::exists(out_dir()));
}

INSTANTIATE_TEST_SUITE_P(Each, IndexLimitTest, ::testing::ValuesIn(LIMITS),
                         [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace codldiff_test
