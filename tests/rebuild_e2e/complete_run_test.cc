// Complete runs of codlgen_test_settings: the three child runs, the console lines on each stream,
// the response file as the pack program saw it, the new archive and what is left afterwards.
#include <gtest/gtest.h>

#include "support/archiver_rows.h"
#include "support/update_package.h"

namespace rebuild_test {

using namespace update_package;
namespace {

using testsupport::describe;
using testsupport::FakeRun;
using Words = std::vector<std::string>;

struct ArchiveTypes {
  std::string rd_arc, wr_arc;
  std::string rd_type, unpack_program;
  Words unpack_words;  // the option text as the child receives it
  std::string wr_type, pack_program;
  Words pack_words;
};

void PrintTo(const ArchiveTypes& types, std::ostream* out) { *out << types.rd_arc << "->" << types.wr_arc; }

// The type as an argument, in one of three spellings: codlgen takes it in any case.
std::string spelled(const std::string& type, size_t spelling) {
  std::string word = type;
  for (size_t i = 0; i < word.size(); ++i) {
    bool upper = spelling % 3 == 2 || (spelling % 3 == 1 && i == 0);
    if (!upper && word[i] >= 'A' && word[i] <= 'Z') word[i] = static_cast<char>(word[i] - 'A' + 'a');
  }
  return word;
}

// Every type of the archiver table is read once and written once: each row's archive is
// rebuilt into the next row's type.
std::vector<ArchiveTypes> every_type_once() {
  const std::vector<testsupport::ArchiverRow>& rows = testsupport::archiver_rows();
  std::vector<ArchiveTypes> runs;
  for (size_t i = 0; i < rows.size(); ++i) {
    const testsupport::ArchiverRow& rd = rows[i];
    const testsupport::ArchiverRow& wr = rows[(i + 1) % rows.size()];
    runs.push_back({spelled(rd.type, i), spelled(wr.type, i + 1), rd.type, rd.unpack_program,
                    rd.unpack_words, wr.type, wr.pack_program, wr.pack_words});
  }
  return runs;
}

Words concat(Words head, const Words& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::string EXPECTED_RESPONSE_FILE =
    "codlings.ndx\r\n$ODL$.WRK\\ALPHA.TXT\r\nbeta.txt\r\ndelta.txt\r\n$ODL$.WRK\\GAMMA.DAT\r\n";

const std::string INDEX_LINES =
    "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
    "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
    "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

const std::string MEMBER_LINES =
    "Old: alpha.txt     validated\n"
    "Old: beta.txt      validated\n"
    "Old: gamma.dat     validated\n"
    "Old: omega.txt     validated\n"
    "New: beta.txt      validated\n"
    "New: delta.txt     validated\n";

class CompleteRunTest : public UpdatePackageTest, public ::testing::WithParamInterface<ArchiveTypes> {};

// Standard output is a file and there is no terminal, so "CON" is that file: the "validated"
// lines that follow the delta loop land there too.
TEST_P(CompleteRunTest, RebuildsTheNewEditionAndCleansUp) {
  const ArchiveTypes& types = GetParam();
  Package package = standard_package();
  write_package(package, types.rd_type);
  auto outside_before = snapshot(old_dir());
  auto bin_before = snapshot(bin());

  auto result = run_standard(types.rd_arc, types.wr_arc);

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.err, "Applying deltas to: beta.txt\n");
  EXPECT_EQ(console_text(), INDEX_LINES + "fake archiver at work\n" + MEMBER_LINES +
                                "fake archiver at work\n");

  std::string new_archive = ".\\CODL2." + types.wr_type;
  std::vector<FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].name, types.unpack_program);
  EXPECT_EQ(runs[0].argv, concat(concat({bin().string() + "\\" + types.unpack_program}, types.unpack_words),
                                 {dos_upper(old_dir().string()) + "\\CODL1." + types.rd_type}));
  EXPECT_EQ(runs[0].cwd, work_dir().string());
  EXPECT_EQ(runs[0].stdout_target, console().string());

  EXPECT_EQ(runs[1].name, "MENDO.EXE");
  EXPECT_EQ(runs[1].argv, (Words{"MENDO.EXE", "beta.txt", "$$$.$$$", "..\\beta.txt"}));
  EXPECT_EQ(runs[1].cwd, work_dir().string());
  EXPECT_EQ(runs[1].stdout_target, NULL_DEVICE);

  EXPECT_EQ(runs[2].name, types.pack_program);
  EXPECT_EQ(runs[2].argv, concat(concat({bin().string() + "\\" + types.pack_program}, types.pack_words),
                                 {new_archive, "@codlgen.rsp"}));
  EXPECT_EQ(runs[2].cwd, start().string());
  EXPECT_EQ(runs[2].stdout_target, console().string());

  // codlgen runs without a terminal here, so none of its children has one either (Windows would
  // otherwise make a console for each).
  for (const FakeRun& run : runs) EXPECT_FALSE(run.had_terminal) << run.name;

  EXPECT_EQ(testsupport::read_file(list_copy()), EXPECTED_RESPONSE_FILE);
  std::string ndx_text = testsupport::read_file(start() / "codlings.ndx");
  EXPECT_EQ(read_fake_archive(testsupport::read_file(start() / ("CODL2." + types.wr_type))),
            (std::vector<Member>{{"codlings.ndx", ndx_text},
                                 {"alpha.txt", "alpha, kept\n"},
                                 {"beta.txt", "beta, second edition\n"},
                                 {"delta.txt", "delta, added\n"},
                                 package.old_members[2]}));

  EXPECT_EQ(testsupport::list_directory(start()),
            (Words{"CODL2." + types.wr_type, "MENDO.EXE", "beta.txt", "codlings.ndx", "codlings.new",
                   "codlings.old", "delta.txt"}));
  EXPECT_EQ(testsupport::list_directory(root()), (Words{"bin", "old", "start"}));
  EXPECT_EQ(snapshot(old_dir()), outside_before);
  EXPECT_EQ(snapshot(bin()), bin_before);
}

INSTANTIATE_TEST_SUITE_P(
    ArchiveTypes, CompleteRunTest, ::testing::ValuesIn(every_type_once()),
    [](const auto& info) { return info.param.rd_type + "_to_" + info.param.wr_type; });

// A program found in the starting directory keeps its bare name, and a relative directory
// argument gives a relative archive path; run from the working directory, both are handed on with
// "..\" in front so that they name the files that were located and tested.
TEST_F(UpdatePackageTest, RelativeProgramAndArchivePathsWorkFromTheWorkingDirectory) {
  write_package(standard_package());
  fs::remove(bin() / "LHA.EXE");
  install_tool(start(), "LHA.EXE");

  auto result = run({"lzh", "lzh", "../old"});

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  std::vector<FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].program, (start() / "LHA.EXE").string());
  EXPECT_EQ(runs[0].argv, (Words{"..\\LHA.EXE", "e", "-a1", "..\\..\\OLD\\CODL1.LZH"}));
  EXPECT_EQ(runs[2].argv, (Words{"LHA.EXE", "a", ".\\CODL2.LZH", "@codlgen.rsp"}));
  EXPECT_EQ(runs[2].cwd, start().string());
  EXPECT_TRUE(fs::is_regular_file(start() / "CODL2.LZH"));
}

// A directory argument and edition tags with blanks reach the archivers as one word each.
TEST_F(UpdatePackageTest, ArchivePathsWithBlanksStayOneWord) {
  old_dir_name = "old dir";
  Package package = standard_package();
  package.old_tag = "1 a";
  package.new_tag = "2 b";
  write_package(package);

  auto result = run_standard("lzh", "arj");

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  std::vector<FakeRun> runs = fake_runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].argv.back(), dos_upper(old_dir().string()) + "\\CODL1 A.LZH");
  EXPECT_EQ(runs[2].argv, (Words{bin().string() + "\\ARJ.EXE", "a", "-!@", "-e", ".\\CODL2 B.ARJ",
                                 "@codlgen.rsp"}));
  EXPECT_TRUE(fs::is_regular_file(start() / "CODL2 B.ARJ"));
}

// codlings.ndx is never rebuilt, in whatever case the index spells it, but it is packed; a line
// that ends before the name column lists the working directory itself; a blank name column lists
// nothing.
TEST_F(UpdatePackageTest, ResponseFileEntriesForUnusualIndexLines) {
  Package package;
  package.ndx_lines = {"* Codlings.NDX", "x", "#   blank name column", "| kept.txt", "  kept.txt"};
  package.old_members = {{"kept.txt", "kept\n"}};
  write_package(package);
  // The working directory's own name is no file to pack: this pack program only keeps the list.
  script_program(bin(), "PKZIP.EXE", "copy codlgen.rsp " + list_copy().string());

  auto result = run_standard();

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(testsupport::read_file(list_copy()), "Codlings.NDX\r\n$odl$.wrk\\\r\n$ODL$.WRK\\KEPT.TXT\r\n");
  for (const FakeRun& run : fake_runs()) EXPECT_NE(run.name, "MENDO.EXE");
  EXPECT_FALSE(fs::exists(start() / "codlgen.rsp"));
  EXPECT_FALSE(fs::exists(work_dir()));
}

}  // namespace
}  // namespace rebuild_test
