// Packing with LHA.EXE, ARJ.EXE and PKZIP.EXE from a response file as codlgen writes it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

// Packs a small directory through run_standin and checks both what the archive holds and what the
// packer leaves behind on disk. The tests run for the entries of archive_types(), and GetParam()
// supplies the packer, its words, the archive suffix and the host tool that unpacks. pack() writes
// the response list and starts the packer in start. Since pack() rewrites codlgen.rsp, tests that
// call it between two snapshots write the same list beforehand, or the list itself would show up
// as a change.
class Creation : public ::testing::TestWithParam<ArchiveType> {
 protected:
  testsupport::TempDir root;
  fs::path start = root / "start";

  void SetUp() override {
    write_file(start / "One.TXT", "one\n");
    write_file(start / "-Nq.Txt", "looks like an option\n");
    write_file(start / "-", "looks like standard input\n");
    // The one source in a subdirectory: its listed path has a backslash, yet the archive must hold
    // it as plain Kept.Dat.
    write_file(start / "$odl$.wrk" / "Kept.Dat", "kept\n");
  }
  std::string new_archive() const { return ".\\CODLNEW" + GetParam().suffix; }
  testsupport::RunResult pack(const std::string& response_lines, const std::string& archive) {
    write_file(start / "codlgen.rsp", response_lines);
    std::vector<std::string> words = GetParam().pack_words;
    words.push_back(archive);
    words.push_back("@codlgen.rsp");
    return run_standin(start, GetParam().packer, words);
  }
};

TEST_P(Creation, StoresEveryListedFileUnderItsNameOnDisk) {
  // The list spells names in another case than the disk does: ONE.TXT has to find One.TXT, and
  // $ODL$.WRK\KEPT.DAT has to find $odl$.wrk/Kept.Dat. The two names beginning with a dash must be
  // taken as files, not as options or standard input.
  const std::string lines = "ONE.TXT\r\n-nq.txt\r\n-\r\n$ODL$.WRK\\KEPT.DAT\r\n";
  write_file(start / "codlgen.rsp", lines);
  auto before = snapshot(start);

  auto result = pack(lines, new_archive());

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  fs::path archive = start / ("CODLNEW" + GetParam().suffix);
  ASSERT_TRUE(fs::is_regular_file(archive));
  auto after = snapshot(start);
  after.erase(archive.filename().string());
  EXPECT_EQ(after, before);  // nothing else made, nothing left behind

  fs::path check = root / "check";
  auto unpacked = GetParam().unpack_with_host_tool(archive, check);
  ASSERT_EQ(unpacked.exit_code, 0) << describe(unpacked);
  std::map<std::string, std::string> expected{
      {"One.TXT", "one\n"}, {"-Nq.Txt", "looks like an option\n"}, {"-", "looks like standard input\n"},
      {"Kept.Dat", "kept\n"}};
  EXPECT_EQ(snapshot(check), expected);
}

TEST_P(Creation, FailsWithoutAnArchiveOnABadList) {
  struct Case {
    const char* label;
    std::string lines;
  };
  const std::vector<Case> cases{
      {"missing file", "ONE.TXT\r\nNOSUCH.TXT\r\n"},
      {"directory", "ONE.TXT\r\n$ODL$.WRK\r\n"},
      {"working directory with an empty name", "$odl$.wrk\\\r\n"},
      {"same last component", "KEPT.DAT\r\n$ODL$.WRK\\kept.dat\r\n"},
      // Two files on disk whose names differ only in case, the first listed in neither spelling.
      {"names equal but for case", "DUP.TXT\r\ndup.TXT\r\n"},
      {"empty list", ""},
  };
  // Gives the "same last component" case its clash: this file and $odl$.wrk/Kept.Dat would both be
  // stored as Kept.Dat.
  write_file(start / "Kept.Dat", "another\n");
  write_file(start / "Dup.Txt", "one of two\n");
  write_file(start / "dup.TXT", "the other\n");
  // The cases share one directory, which works because each must leave it exactly as it was,
  // without even a partial archive.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(start / "codlgen.rsp", c.lines);
    auto before = snapshot(start);

    auto result = pack(c.lines, new_archive());

    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(snapshot(start), before);
  }
}

TEST_P(Creation, StoresThePlainModeWhateverTheFilesHave) {
  if (GetParam().name == "LZH") GTEST_SKIP() << "jlha stores no mode, and lhasa then gives one of its own";
  write_file(start / "Setuid.Txt", "set-user-ID\n");
  fs::permissions(start / "Setuid.Txt", static_cast<fs::perms>(04755));
  write_file(start / "Private.Txt", "private\n");
  fs::permissions(start / "Private.Txt", fs::perms::owner_read | fs::perms::owner_write);

  auto result = pack("SETUID.TXT\r\nPRIVATE.TXT\r\nONE.TXT\r\n", new_archive());

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  // The files on disk keep their modes; the tool restores the stored ones.
  EXPECT_EQ(fs::status(start / "Setuid.Txt").permissions(), static_cast<fs::perms>(04755));
  fs::path check = root / "check";
  auto unpacked = GetParam().unpack_with_host_tool(start / ("CODLNEW" + GetParam().suffix), check);
  ASSERT_EQ(unpacked.exit_code, 0) << describe(unpacked);
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  for (const char* name : {"Setuid.Txt", "Private.Txt", "One.TXT"}) {
    SCOPED_TRACE(name);
    // With a mask of 022 this expects 0644 for all three, whether the file on disk had 04755 or
    // 0600.
    EXPECT_EQ(fs::status(check / name).permissions(), static_cast<fs::perms>(0666 & ~mask));
  }
}

// A FIFO under the response file's name would hold the open until some writer came; it is no file,
// so the stand-in refuses it at once.
TEST_P(Creation, AResponseListThatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo((start / "codlgen.rsp").c_str(), 0600), 0);
  auto before = snapshot(start);
  // The words are put together here because pack() would first write its list to codlgen.rsp, and
  // opening a FIFO for writing waits for a reader.
  std::vector<std::string> words = GetParam().pack_words;
  words.push_back(new_archive());
  words.push_back("@codlgen.rsp");

  auto result = run_standin(start, GetParam().packer, words);

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.err, GetParam().packer + ": cannot read codlgen.rsp\n");
  EXPECT_EQ(snapshot(start), before);
}

TEST_P(Creation, NeverOverwritesAnExistingArchive) {
  // The older archive is in lower case while the packer is asked for CODLNEW, so an existing name
  // must count even when only its case differs.
  write_file(start / ("codlnew" + GetParam().suffix), "an older archive");
  write_file(start / "codlgen.rsp", "ONE.TXT\r\n");
  auto before = snapshot(start);

  auto result = pack("ONE.TXT\r\n", new_archive());

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(snapshot(start), before);
}

INSTANTIATE_TEST_SUITE_P(Types, Creation, ::testing::ValuesIn(archive_types()),
                         [](const auto& info) { return type_name(info.param); });

}  // namespace
}  // namespace standin_tests
