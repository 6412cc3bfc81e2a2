// The package that codldiff make writes: the three index files byte for byte, the deltas that
// rebuild the changed members, the added members whole, and what it prints.
#include <gtest/gtest.h>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::read_file;

// Bytes that run past the 32,768 of one read, with a change near the end.
std::string big_content(char mark) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i) text += "line " + std::to_string(i) + "\n";
  text[39990] = mark;
  return text;
}

const std::string LONG_DESCRIPTION =
    "Kept as it was, word for word, in every edition since the first one of all";
// Its last blank within the line is the line's 78th character, so a line one longer would keep
// the "o" behind it.
const std::string BLANK_AT_THE_LIMIT =
    "Added in this edition, with a note that runs on past the width of a line, so it is cut";

// A changed, a changed long, a kept, a respelled (same bytes, another spelling, so delivered),
// an added and a removed member, and the old edition's own index.
class PackageTest : public MakeTest {
 protected:
  void SetUp() override {
    MakeTest::SetUp();
    put_old("A.TXT", "alpha\n");
    put_new("A.TXT", "alpha two\n");
    put_old("Big.dat", big_content('a'));
    put_new("Big.dat", big_content('b'));
    put_old("Keep.txt", "same\n");
    put_new("Keep.txt", "same\n");
    put_old("Case.txt", "case\n");
    put_new("CASE.TXT", "case\n");
    put_new("new.txt", "new\n");
    put_old("old.doc", "gone\n");
    put_old("CODLINGS.NDX", "* CODLINGS.NDX\n");
    testsupport::write_file(temp_dir / "descriptions",
                            "a.txt  First letter\nkeep.txt " + LONG_DESCRIPTION +
                                "\nOLD.DOC\tGone now\nnew.txt " +
                                BLANK_AT_THE_LIMIT + "\n");
  }

  std::string old_digest(const std::string& name) { return digest(old_dir() / name); }
  std::string new_digest(const std::string& name) { return digest(new_dir() / name); }
};

TEST_F(PackageTest, WritesTheIndexFilesLineForLine) {
  auto result = make({"--describe", "descriptions"});
  ASSERT_EQ(result.exit_code, 0) << describe(result);

  EXPECT_EQ(read_file(out_dir() / "codlings.ndx"),
            "* A.TXT        First letter\n"
            "* Big.dat     \n"
            "+ CASE.TXT    \n"
            "* codlings.ndx\n"
            "  Keep.txt     Kept as it was, word for word, in every edition since the first\n"
            "+ new.txt      Added in this edition, with a note that runs on past the width\n"
            "- old.doc      Gone now\n");
  std::string ndx_digest = digest(out_dir() / "codlings.ndx");
  ASSERT_EQ(ndx_digest.size(), 8u);
  EXPECT_EQ(read_file(out_dir() / "codlings.old"),
            "9612\n"
            "A.TXT        " + old_digest("A.TXT") + "\n"
            "Big.dat      " + old_digest("Big.dat") + "\n"
            "Case.txt     " + old_digest("Case.txt") + "\n"
            "CODLINGS.NDX " + old_digest("CODLINGS.NDX") + "\n"
            "Keep.txt     " + old_digest("Keep.txt") + "\n"
            "old.doc      " + old_digest("old.doc") + "\n");
  EXPECT_EQ(read_file(out_dir() / "codlings.new"),
            "9701\n"
            "A.TXT        " + new_digest("A.TXT") + "\n"
            "Big.dat      " + new_digest("Big.dat") + "\n"
            "CASE.TXT     " + new_digest("CASE.TXT") + "\n"
            "codlings.ndx " + ndx_digest + "\n"
            "new.txt      " + new_digest("new.txt") + "\n");

  std::string old_index = digest(out_dir() / "codlings.old");
  std::string new_index = digest(out_dir() / "codlings.new");
  EXPECT_EQ(result.out,
            "Package in out: 3 changed (codlings.ndx included), 2 added, 1 removed, 1 kept\n" +
                ndx_digest + "  codlings.ndx\n" + old_index + "  codlings.old\n" + new_index +
                "  codlings.new\n"
                "Write codlgen for this package from the installed one:\n"
                "codldiff codlgen out codlgen-9701\n"
                "Or build it in codlgen's source directory:\n"
                "cmake -S . -B build-9701 -DCODLGEN_DIGEST_CRC_START=0xFFFF "
                "-DCODLGEN_DIGEST_PERMUTATION=64201357 -DCODLGEN_EXPECTED_NDX_DIGEST=" + ndx_digest +
                " -DCODLGEN_EXPECTED_OLD_DIGEST=" + old_index +
                " -DCODLGEN_EXPECTED_NEW_DIGEST=" + new_index +
                " -DCODLGEN_EDITION_DIR=\n"
                "cmake --build build-9701 --target codlgen\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(PackageTest, DeltasRebuildTheChangedMembersAndAddedOnesComeWhole) {
  auto result = make();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  auto package = contents(out_dir());
  std::vector<std::string> names;
  for (const auto& [name, content] : package) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "Big.dat", "CASE.TXT", "codlings.ndx",
                                             "codlings.new", "codlings.old", "new.txt"}));
  EXPECT_EQ(package["new.txt"], "new\n");

  fs::path xdelta3 = find_on_path("xdelta3");
  ASSERT_FALSE(xdelta3.empty()) << "xdelta3 (Debian package xdelta3) is needed";
  for (const std::string name : {"A.TXT", "Big.dat"}) {
    EXPECT_NE(package[name], read_file(new_dir() / name)) << name << " should be a delta";
    fs::path rebuilt = temp_dir / ("rebuilt-" + name);
    auto applied = testsupport::run_program(
        xdelta3, {"-d", "-s", (old_dir() / name).string(), (out_dir() / name).string(),
                  rebuilt.string()});
    ASSERT_EQ(applied.exit_code, 0) << describe(applied);
    EXPECT_EQ(read_file(rebuilt), read_file(new_dir() / name)) << name;
  }
}

// xdelta3 takes options from XDELTA, and a child could read the producer's standard input; the
// package must be the same bytes whatever the caller's environment and input hold.
TEST_F(PackageTest, GivesTheSameBytesWhateverTheEnvironmentHolds) {
  ASSERT_EQ(make().exit_code, 0);
  auto first = contents(out_dir());
  fs::remove_all(out_dir());
  auto again = make({}, {{"XDELTA", "--bogus -S djw"}});
  ASSERT_EQ(again.exit_code, 0) << describe(again);
  EXPECT_EQ(contents(out_dir()), first);
}

// The build directory is named after the new tag, quoted for the shell where the tag needs it.
TEST_F(MakeTest, NamesTheBuildDirectoryAfterTheNewTag) {
  const struct {
    std::string tag, build_dir;
  } cases[] = {{"9701", "build-9701"},
               {"v1.2-rc", "build-v1.2-rc"},
               {"Spring '97", "'build-Spring '\\''97'"},
               {"a$b&c", "'build-a$b&c'"}};
  for (const auto& c : cases) {
    fs::remove_all(out_dir());
    auto result = make({}, {}, {"9612", c.tag});
    ASSERT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_NE(result.out.find("\ncmake -S . -B " + c.build_dir + " -DCODLGEN_DIGEST_CRC_START="),
              std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with("\ncmake --build " + c.build_dir + " --target codlgen\n"))
        << result.out;
  }
}

TEST_F(MakeTest, EmptyEditionsStillCarryTheIndex) {
  auto result = make();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(read_file(out_dir() / "codlings.ndx"), "* codlings.ndx\n");
  EXPECT_EQ(read_file(out_dir() / "codlings.old"), "9612\n");
  EXPECT_EQ(read_file(out_dir() / "codlings.new"),
            "9701\ncodlings.ndx " + digest(out_dir() / "codlings.ndx") + "\n");
}

// The delta program is found along PATH, gets its words straight (no shell), and reads nothing
// from the producer's own standard input. It reads the producer's copies of the member's two
// versions, the bytes the package then describes.
TEST_F(MakeTest, RunsXdelta3WithItsWordsAndNoInput) {
  put_old("A.TXT", "alpha\n");
  put_new("A.TXT", "alpha two\n");
  fs::path bin = temp_dir / "bin";
  fs::create_directory(bin);
  testsupport::install_fake_program(bin, "xdelta3");
  fs::path log = temp_dir / "fake.log";
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = {{"PATH", bin.string()},
                         {"FAKE_PROGRAM_LOG", log.string()},
                         {"FAKE_SCRIPT", "cat;create {8} made by the fake"}};
  options.stdin_text = "input that is not for the child\n";
  auto result = testsupport::run_program(
      codldiff_binary(), {"make", "old", "new", "out", "--old-tag", "1", "--new-tag", "2"}, options);

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.out.find("input that is not"), std::string::npos) << result.out;
  EXPECT_EQ(read_file(out_dir() / "A.TXT"), "made by the fake");
  auto runs = testsupport::read_fake_log(log);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].argv.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(runs[0].argv.begin(), runs[0].argv.begin() + 6),
            (std::vector<std::string>{"xdelta3", "-e", "-A", "-D", "-R", "-s"}));
  for (size_t word : {6, 7, 8}) EXPECT_EQ(fs::path(runs[0].argv[word]).filename(), "A.TXT") << word;
  EXPECT_NE(fs::path(runs[0].argv[6]).parent_path(), fs::canonical(old_dir()));
  EXPECT_NE(fs::path(runs[0].argv[7]).parent_path(), fs::canonical(new_dir()));
}

// A member that changes while codldiff makes the package (here by the xdelta3 of another member's
// delta, found first along PATH): the package would record the digest of other bytes than it
// ships, which every user's codlgen then refuses. Before, the make wrote that package and exited
// 0; now it fails naming the member and writes nothing.
TEST_F(MakeTest, AMemberThatChangesWhileItIsReadFailsTheMake) {
  fs::path bin = temp_dir / "bin";
  fs::create_directories(bin);
  fs::copy_file(MEDDLING_XDELTA3_BINARY, bin / "xdelta3");
  put_new("ALPHA.TXT", "alpha, added\n");
  put_old("BETA.TXT", "beta, first\n");
  put_new("BETA.TXT", "beta, second\n");
  for (const char* change : {"XDELTA3_GROW", "XDELTA3_REWRITE"}) {
    SCOPED_TRACE(change);
    put_new("ALPHA.TXT", "alpha, added\n");
    auto result = make({}, {{"PATH", bin.string() + ":" + host_path()}, {change, (new_dir() / "ALPHA.TXT").string()}});

    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, "codldiff make: new edition: ALPHA.TXT changed while it was read\n"
                          "codldiff make: nothing written\n");
    EXPECT_FALSE(fs::exists(out_dir()));
  }
}

}  // namespace
}  // namespace codldiff_test
