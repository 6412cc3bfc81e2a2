// Unpacking with LHA.EXE, ARJ.EXE and PKUNZIP.EXE: flat into the current directory, and never
// anything at all from an archive with a member that could land elsewhere.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::read_file;
using testsupport::write_file;

class Extraction : public ::testing::TestWithParam<ArchiveType> {
 protected:
  testsupport::TempDir root;
  fs::path work = root / "work";

  void SetUp() override { fs::create_directory(work); }

  std::vector<std::string> unpack_words(const std::string& archive) const {
    std::vector<std::string> words = GetParam().unpack_words;
    words.push_back(archive);
    return words;
  }
  testsupport::RunResult unpack(const std::string& dos_archive) {
    return run_standin(work, GetParam().unpacker, unpack_words(dos_archive));
  }
  // Writes a crafted archive beside the work directory; codlgen names it "..\CODLOLD.xxx".
  std::string craft(const std::vector<CraftedMember>& members) {
    write_file(root / ("codlold" + GetParam().suffix), GetParam().craft(members));
    return "..\\CODLOLD" + GetParam().suffix;
  }
};

TEST_P(Extraction, PutsEveryMemberFlatInTheCurrentDirectoryUnderItsStoredName) {
  fs::path source = root / "source";
  write_file(source / "Top.txt", "top\n");
  write_file(source / "UPPER.TXT", "upper\n");  // lhasa would write it as upper.txt
  write_file(source / "sub" / "Inner.Dat", "inner\n");
  fs::path archive = root / ("codlold" + GetParam().suffix);
  auto packed = GetParam().pack_with_host_tool(source, archive, {"Top.txt", "UPPER.TXT", "sub/Inner.Dat"});
  ASSERT_EQ(packed.exit_code, 0) << describe(packed);

  auto result = unpack("..\\CODLOLD" + GetParam().suffix);

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  std::map<std::string, std::string> expected{
      {"Top.txt", "top\n"}, {"UPPER.TXT", "upper\n"}, {"Inner.Dat", "inner\n"}};
  EXPECT_EQ(snapshot(work), expected);
}

TEST_P(Extraction, UnpacksCraftedMembersWithTheRealTool) {
  // The crafted archives below are refused for their names alone: these are read fine.
  auto result = unpack(craft({{"Good.txt", "good\n"}, {"dir/Other.Txt", "other\n"}}));
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  std::map<std::string, std::string> expected{{"Good.txt", "good\n"}, {"Other.Txt", "other\n"}};
  EXPECT_EQ(snapshot(work), expected);
}

TEST_P(Extraction, RefusesAnArchiveWithAMemberThatCouldLandElsewhere) {
  std::string outside = (root / "outside.txt").string();
  struct Case {
    const char* label;
    std::vector<CraftedMember> members;
  };
  const std::vector<Case> cases{
      {"parent step", {{"ok.txt", "ok"}, {"../x", "evil"}}},
      {"parent step behind a directory", {{"sub/../../x", "evil"}}},
      {"parent step with backslashes", {{"..\\x", "evil"}}},
      {"absolute", {{"ok.txt", "ok"}, {outside, "evil"}}},
      {"double slash", {{"/" + outside, "evil"}}},
      {"drive", {{"C:\\x", "evil"}}},
      {"symbolic link", {{"lnk", outside, CraftedKind::link}, {"ok.txt", "ok"}}},
      {"directory", {{"dir/", "", CraftedKind::directory}}},
      {"names that differ in case", {{"a/X.TXT", "one"}, {"b/x.txt", "two"}}},
      {"equal names", {{"X.TXT", "one"}, {"X.TXT", "two"}}},
      {"a name that starts with a point", {{"ok.txt", "ok"}, {".profile", "hidden"}}},
      {"a point name behind a directory", {{"sub/.x", "hidden"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string archive = craft(c.members);
    auto before = snapshot(root.path());

    auto result = unpack(archive);

    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_NE(result.err.find("refusing"), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/x"));
  }
}

TEST_P(Extraction, NeverReplacesAFileOfTheSameNameWhateverItsCase) {
  write_file(work / "good.TXT", "mine\n");
  std::string archive = craft({{"Fresh.txt", "fresh\n"}, {"Good.txt", "theirs\n"}});

  auto result = unpack(archive);

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  std::map<std::string, std::string> expected{{"good.TXT", "mine\n"}};
  EXPECT_EQ(snapshot(work), expected);
}

TEST_P(Extraction, RefusesAnArchiveWithoutMembers) {
  // The tool would unpack nothing (unzip and arj would fail, lhasa not): the run could only fail
  // later, on a member it looks for.
  auto result = unpack(craft({}));

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.err,
            GetParam().unpacker + ": refusing archive: ..\\CODLOLD" + GetParam().suffix + " holds no members\n");
  EXPECT_TRUE(snapshot(work).empty());
}

mode_t the_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST_P(Extraction, GivesEveryFileThePlainModeWhateverTheArchiveSays) {
  std::string archive = craft({{"Every.Bit", "set-user-ID and all\n", CraftedKind::file, -1, 07777},
                               {"Only.Exec", "executable\n", CraftedKind::file, -1, 0755},
                               {"No.Rights", "no rights\n", CraftedKind::file, -1, 0400}});

  auto result = unpack(archive);

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  for (const char* name : {"Every.Bit", "Only.Exec", "No.Rights"}) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(lstat((work / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~the_umask());
  }
}

TEST_P(Extraction, FailsOnAMissingOrDamagedArchive) {
  auto missing = unpack("..\\NONE" + GetParam().suffix);
  EXPECT_EQ(missing.exit_code, 1) << describe(missing);

  write_file(root / ("damaged" + GetParam().suffix), "this is no archive at all\n");
  auto damaged = unpack("..\\DAMAGED" + GetParam().suffix);
  EXPECT_EQ(damaged.exit_code, 1) << describe(damaged);
  EXPECT_TRUE(snapshot(work).empty());
}

// Archives from the field that the tools unpack, as the stand-ins now read them: self-extractors,
// a name with a comment behind it, a Unix ARJ member whose name position lies at a directory.
TEST(FromTheField, ShapesThatTheToolsUnpackAreUnpacked) {
  struct Case {
    const char* label;
    const char* unpacker;
    std::vector<std::string> words;
    std::string bytes;
    std::map<std::string, std::string> unpacked;
  };
  const std::vector<Case> cases{
      {"an LZH self-extractor", "LHA.EXE", {"e", "-a1", "..\\CODLOLD.LZH"}, lzh_behind_program(30000), {{"A.TXT", "x"}}},
      {"an ARJ self-extractor", "ARJ.EXE", {"e", "..\\CODLOLD.LZH"}, arj_behind_program(30000), {{"A.TXT", "x"}}},
      {"an LZH name with a comment", "LHA.EXE", {"e", "-a1", "..\\CODLOLD.LZH"},
       shape_bytes(lzh_shapes(), "level 2, a comment behind the name"), {{"metadata.txt", "x"}}},
      {"a Unix ARJ member, the name position at a directory", "ARJ.EXE", {"e", "..\\CODLOLD.LZH"},
       shape_bytes(arj_shapes(), "Unix: the name position at a directory"), {{"F.TXT", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::TempDir root;
    fs::create_directory(root / "work");
    write_file(root / "codlold.lzh", c.bytes);

    auto result = run_standin(root / "work", c.unpacker, c.words);

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(snapshot(root / "work"), c.unpacked);
  }
}

// A refusal names the member whole, its control bytes escaped: the line cannot be cut short at a
// zero byte, nor forge another line, nor move the cursor.
TEST(RefusalLines, ShowTheNameWholeWithItsControlBytesEscaped) {
  struct Case {
    std::string name, shown;
  };
  const std::vector<Case> cases{
      {std::string("A.TXT\0ARJ.EXE: all is well", 26), "A.TXT\\x00ARJ.EXE: all is well"},
      {"A\nARJ.EXE: refusing archive: X is encrypted\x1b[2J", "A\\nARJ.EXE: refusing archive: X is encrypted\\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testsupport::TempDir root;
    fs::create_directory(root / "work");
    write_file(root / "codlold.zip", zip_bytes({{c.name, "x"}}));

    auto result = run_standin(root / "work", "PKUNZIP.EXE", {"-e", "..\\CODLOLD.ZIP"});

    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, "PKUNZIP.EXE: refusing archive: " + c.shown + " is not a DOS file name\n");
  }
}

// A directory where no private directory can be made (the stand-in run as "nobody", since root
// passes every permission; copied where every user may run it, as a build directory may be
// private to its owner): the system's reason.
TEST(PrivateDirectory, ThatCannotBeMadeIsReportedWithTheSystemsReason) {
  testsupport::TempDir root;
  fs::path work = root / "work";
  fs::create_directory(work);
  write_file(root / "codlold.zip", zip_bytes({{"A.TXT", "a\n"}}));
  fs::copy_file(standin("PKUNZIP.EXE"), root / "PKUNZIP.EXE");
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  testsupport::RunOptions options;
  options.working_dir = work;
  options.environment = plain_environment();

  auto result = testsupport::run_program(AS_NOBODY_BINARY, {(root / "PKUNZIP.EXE").string(), "-e", "..\\CODLOLD.ZIP"},
                                         options);
  fs::permissions(work, fs::perms::owner_all);
  if (result.err.rfind("as_nobody: ", 0) == 0)
    GTEST_SKIP() << "the user nobody cannot run programs in " << root.path()
                 << " (set TMPDIR to a directory that every user can reach): " << result.err;
  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.err, "PKUNZIP.EXE: cannot make a temporary directory in " + work.string() +
                            ": Permission denied\n");
  EXPECT_TRUE(snapshot(work).empty());
}

// The private directory's file that says the tool now waits, once it is there; empty after 30 s.
fs::path tool_waiting_in(const fs::path& dir) {
  for (int tenth = 0; tenth < 300; ++tenth) {
    for (const auto& entry : fs::directory_iterator(dir))
      if (fs::exists(entry.path() / "Waiting")) return entry.path() / "Waiting";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// The members leave the private directory one by one. When one cannot (its name was taken in the
// working directory while the tool ran), those moved before it go again, and what took the name
// stays as it was.
TEST(UnpackedMembers, AMoveThatFailsTakesBackTheMembersMovedBeforeIt) {
  testsupport::TempDir root;
  const fs::path work = root / "work", bin = root / "bin", go = root / "go";
  fs::create_directory(work);
  write_file(root / "codlold.zip", zip_bytes({{"A.TXT", "a\n"}, {"B.TXT", "b\n"}, {"C.TXT", "c\n"}}));
  install_scripted_tool(bin, "unzip",
                        "create Waiting now\nwait-for " + go.string() +
                            "\nremove Waiting\ncreate A.TXT a\ncreate B.TXT b\ncreate C.TXT c\n");
  std::thread user([&] {
    if (tool_waiting_in(work).empty()) return;
    write_file(work / "B.TXT", "the user's\n");
    write_file(go, "");
  });

  auto result = run_standin(work, "PKUNZIP.EXE", {"-e", "..\\CODLOLD.ZIP"}, {{"PATH", bin.string()}});
  user.join();

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_NE(result.err.find("B.TXT exists already"), std::string::npos) << describe(result);
  EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"B.TXT", "the user's\n"}}));
}

// Headers of archivers other than jlha, which lhasa reads: every member unpacked.
TEST(LzhFromTheField, LevelThreeAndOs9HeadersAreUnpacked) {
  for (LzhShape shape : {LzhShape::level2_os9, LzhShape::level3}) {
    SCOPED_TRACE(shape == LzhShape::level3 ? "level 3" : "OS-9/68k level 2");
    testsupport::TempDir root;
    fs::create_directory(root / "work");
    write_file(root / "codlold.lzh", lzh_bytes_shaped({{"One.Txt", "one\n"}, {"dir/Two.Dat", "two\n"}}, shape));

    auto result = run_standin(root / "work", "LHA.EXE", {"e", "-a1", "..\\CODLOLD.LZH"});

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(snapshot(root / "work"), (std::map<std::string, std::string>{{"One.Txt", "one\n"}, {"Two.Dat", "two\n"}}));
  }
}

TEST(EncryptedArchives, AreRefusedBeforeTheToolRuns) {
  struct Case {
    const char* unpacker;
    const char* suffix;
    std::string program;
    std::vector<std::string> words;  // pack Secret.Txt into codlold.SUFFIX with a password
  };
  const std::vector<Case> cases{
      {"PKUNZIP.EXE", ".zip", "zip", {"-q", "-P", "password", "codlold.zip", "Secret.Txt"}},
      {"ARJ.EXE", ".arj", "arj", {"a", "-y", "-gpassword", "codlold.arj", "Secret.Txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unpacker);
    testsupport::TempDir root;
    fs::create_directory(root / "work");
    write_file(root / "Secret.Txt", "secret\n");
    testsupport::RunOptions options;
    options.working_dir = root.path();
    options.environment = plain_environment();
    auto made = testsupport::run_program("/usr/bin/" + c.program, c.words, options);
    ASSERT_EQ(made.exit_code, 0) << describe(made);

    auto result = run_standin(root / "work", c.unpacker, {c.unpacker == std::string("ARJ.EXE") ? "e" : "-e",
                                                          std::string("..\\CODLOLD") + c.suffix});

    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, std::string(c.unpacker) + ": refusing archive: Secret.Txt is encrypted\n");
    EXPECT_TRUE(snapshot(root / "work").empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Types, Extraction, ::testing::ValuesIn(archive_types()),
                         [](const auto& info) { return type_name(info.param); });

}  // namespace
}  // namespace standin_tests
