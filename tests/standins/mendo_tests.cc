// MENDO.EXE OLD OUT DELTA on real VCDIFF deltas from xdelta3, run as codlgen runs it: from the
// working directory, with the delta file in the starting directory under the member's name. Each
// test runs the installed build, which keeps the result in a file of no name until it is complete,
// and a test-only build that keeps it in a private directory, as on a file system without such
// files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "standin_harness.h"
#include "write_confinement.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::read_file;
using testsupport::write_file;

std::string numbered_lines(int from, int to, const std::string& tag = "") {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + tag + "\n";
  return text;
}

// Where the result is kept until it is complete.
enum class Keeping { unnamed_file, private_dir };

fs::path mendo_of(Keeping keeping) {
  return keeping == Keeping::unnamed_file ? standin("MENDO.EXE") : fs::path(NAMED_RESULT_STANDINS_DIR) / "MENDO.EXE";
}

class Mendo : public ::testing::TestWithParam<Keeping> {
 protected:
  testsupport::TempDir root;
  fs::path start = root / "start";
  fs::path work = start / "$odl$.wrk";
  std::string old_text = numbered_lines(1, 300);
  std::string new_text = numbered_lines(1, 150) + "a changed line\n" + numbered_lines(151, 320);

  void SetUp() override {
    write_file(work / "Member.Txt", old_text);
    write_file(start / "new.txt", new_text);
    write_file(start / "Member.Txt", encode(work / "Member.Txt", start / "new.txt"));
  }
  std::string encode(const fs::path& old_file, const fs::path& new_file) {
    fs::path delta = root / "delta.tmp";
    fs::remove(delta);
    testsupport::RunOptions options;
    options.environment = plain_environment();
    auto made = testsupport::run_program(
        "/usr/bin/xdelta3", {"-e", "-A", "-s", old_file.string(), new_file.string(), delta.string()},
        options);
    EXPECT_EQ(made.exit_code, 0) << describe(made);
    return read_file(delta);
  }
  testsupport::RunResult patch(const std::string& old_name = "MEMBER.TXT",
                               const std::string& delta_name = "..\\MEMBER.TXT",
                               std::map<std::string, std::string> environment = plain_environment()) {
    testsupport::RunOptions options;
    options.working_dir = work;
    options.environment = std::move(environment);
    options.argv0 = "MENDO.EXE";
    return testsupport::run_program(mendo_of(GetParam()), {old_name, "$$$.$$$", delta_name}, options);
  }

  // A scripted host tool in place of xdelta3, in a directory of its own.
  fs::path bin = root / "bin";
  fs::path scripted_xdelta3(const std::string& script) {
    fs::create_directories(bin);
    fs::copy_file(SCRIPTED_TOOL_BINARY, bin / "xdelta3", fs::copy_options::overwrite_existing);
    write_file(bin / "xdelta3.script", script);
    return bin / "xdelta3";
  }

  // MENDO.EXE started in the background as codlgen starts it, with the scripted xdelta3 on PATH;
  // its error stream goes to err.
  fs::path err = root / "mendo.err";
  pid_t start_in_background() {
    return standin_tests::start_in_background(mendo_of(GetParam()),
                                              {"MENDO.EXE", "MEMBER.TXT", "$$$.$$$", "..\\MEMBER.TXT"}, work,
                                              {{"PATH", bin.string()}}, err);
  }
};

// True once the process has ended: gone, or a zombie, which holds no descriptor any more.
bool has_ended(pid_t pid) {
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end + 1, 2, " Z") == 0;
}

mode_t current_umask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST_P(Mendo, WritesThePatchedFileAndLeavesTheOldOne) {
  auto result = patch();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  std::map<std::string, std::string> expected{{"Member.Txt", old_text}, {"$$$.$$$", new_text}};
  EXPECT_EQ(snapshot(work), expected);
  // Made as any program makes a file: every permission to read and write, less the umask.
  struct stat made {};
  ASSERT_EQ(stat((work / "$$$.$$$").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0666 & ~current_umask());
}

TEST_P(Mendo, FailsWithoutOutputOnBadInputs) {
  write_file(start / "GARBAGE", "not a delta at all");
  write_file(root / "other.txt", numbered_lines(1, 300, " of another file"));
  write_file(start / "WRONG", encode(root / "other.txt", start / "new.txt"));
  // A package already used: the rebuilt member lies where its delta was.
  write_file(start / "USED.TXT", new_text);
  write_file(work / "Short.Txt", numbered_lines(1, 10));
  // An old file as long as the right one, one line changed: the rebuilt file's checksum is wrong,
  // as it would be for a damaged delta.
  std::string changed = old_text;
  changed.replace(changed.find("line 100\n"), 8, "LINE 100");
  write_file(work / "Changed.Txt", changed);
  std::string good = read_file(start / "Member.Txt");
  std::string flipped = good;
  for (size_t at : {good.size() - 3, good.size() - 7, good.size() - 11}) flipped[at] = static_cast<char>(flipped[at] ^ 0x55);
  write_file(start / "FLIPPED", flipped);
  write_file(start / "CUT", good.substr(0, good.size() / 2));
  struct Case {
    const char* label;
    std::string old_name, delta_name;
    std::string message;  // the last line on the error stream; empty: not checked
  };
  const std::vector<Case> cases{
      {"missing old file", "NOSUCH.TXT", "..\\MEMBER.TXT", ""},
      {"missing delta", "MEMBER.TXT", "..\\NOSUCH.TXT", ""},
      {"not a delta", "MEMBER.TXT", "..\\GARBAGE",
       "MENDO.EXE: GARBAGE is not a delta file (was the update package unpacked afresh?)"},
      {"the member already rebuilt", "MEMBER.TXT", "..\\USED.TXT",
       "MENDO.EXE: USED.TXT is not a delta file (was the update package unpacked afresh?)"},
      {"delta for another old file", "MEMBER.TXT", "..\\WRONG",
       "MENDO.EXE: the old MEMBER.TXT is not the file this delta was made from"},
      {"old file as long as the delta's, but another", "CHANGED.TXT", "..\\MEMBER.TXT",
       "MENDO.EXE: the delta MEMBER.TXT does not rebuild CHANGED.TXT: the delta is damaged, or the old CHANGED.TXT "
       "is not the one it was made from"},
      {"three bytes of the delta changed", "MEMBER.TXT", "..\\FLIPPED", "MENDO.EXE: the delta FLIPPED is cut short or damaged"},
      {"old file shorter than the delta's", "SHORT.TXT", "..\\MEMBER.TXT",
       "MENDO.EXE: the old SHORT.TXT is not the file this delta was made from"},
      {"delta cut short", "MEMBER.TXT", "..\\CUT", "MENDO.EXE: the delta CUT is cut short or damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto result = patch(c.old_name, c.delta_name);
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    if (!c.message.empty()) {
      EXPECT_EQ(result.err, c.message + "\n");
    }
    std::map<std::string, std::string> expected{
        {"Member.Txt", old_text}, {"Short.Txt", numbered_lines(1, 10)}, {"Changed.Txt", changed}};
    EXPECT_EQ(snapshot(work), expected);
  }
}

TEST_P(Mendo, NeverWritesOverAnExistingOutput) {
  write_file(work / "$$$.$$$", "left from before");
  auto result = patch();
  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(read_file(work / "$$$.$$$"), "left from before");
}

// An entry of OUT's name that appears while xdelta3 runs is not replaced: the result is put in
// place in one step that never replaces anything.
TEST_P(Mendo, NeverWritesOverAnOutputThatAppearsWhileXdelta3Runs) {
  fs::path go = root / "go";
  fs::path tool = scripted_xdelta3("wait-for " + go.string() + "\nsay patched\n");
  pid_t mendo = start_in_background();
  ASSERT_NE(tool_of(mendo, tool), 0) << "xdelta3 never started";
  write_file(work / "$$$.$$$", "the user's");
  write_file(go, "");
  int status = 0;
  ASSERT_EQ(waitpid(mendo, &status, 0), mendo);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(read_file(err).find("exists already"), std::string::npos) << read_file(err);
  std::map<std::string, std::string> expected{{"Member.Txt", old_text}, {"$$$.$$$", "the user's"}};
  EXPECT_EQ(snapshot(work), expected);
}

// xdelta3 writes the result to its standard output; the kernel lets it change nothing on disk,
// neither beside its inputs nor anywhere else.
TEST_P(Mendo, Xdelta3CanChangeNothingOnDisk) {
  if (standins::landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  fs::path outside = root / "outside";
  fs::create_directories(outside);
  scripted_xdelta3("create Stray.Txt stray\ncreate " + (start / "Stray.Txt").string() + " stray\ncreate " +
                   (outside / "Evil.Txt").string() + " evil\nsay patched\n");
  auto result = patch("MEMBER.TXT", "..\\MEMBER.TXT", {{"PATH", bin.string()}});

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  std::map<std::string, std::string> expected{{"Member.Txt", old_text}, {"$$$.$$$", "patched\n"}};
  EXPECT_EQ(snapshot(work), expected);
  EXPECT_FALSE(fs::exists(start / "Stray.Txt"));
  EXPECT_TRUE(fs::is_empty(outside));
}

// xdelta3's standard output is the result, never shown; what it says on its error stream is quoted,
// escaped, when it fails in a way MENDO.EXE has no words of its own for.
TEST_P(Mendo, OnlyWhatXdelta3SaysOnItsErrorStreamIsQuoted) {
  write_file(root / "said.txt", "what it said\n\x1b[2J");
  write_file(root / "printed.txt", "part of the result\n");
  scripted_xdelta3("print " + (root / "printed.txt").string() + "\nprinterr " + (root / "said.txt").string() +
                   "\nexit 3\n");
  auto result = patch("MEMBER.TXT", "..\\MEMBER.TXT", {{"PATH", bin.string()}});

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "MENDO.EXE: xdelta3 failed (exit code 3): what it said\\n\\x1b[2J\n");
  std::map<std::string, std::string> expected{{"Member.Txt", old_text}};
  EXPECT_EQ(snapshot(work), expected);
}

// The file of no name goes with the process, however it ends: killed outright while xdelta3
// runs, MENDO.EXE leaves nothing behind.
TEST_P(Mendo, KilledOutrightItLeavesNothing) {
  if (GetParam() != Keeping::unnamed_file) GTEST_SKIP() << "a private directory outlives a process killed outright";
  int probe = open(work.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "the test's file system has no files without a name";
  close(probe);
  fs::path tool = scripted_xdelta3("say part of the result\nsleep 600\n");
  pid_t mendo = start_in_background();
  pid_t xdelta3 = tool_of(mendo, tool);
  ASSERT_NE(xdelta3, 0) << "xdelta3 never started";
  kill(mendo, SIGKILL);
  ASSERT_EQ(waitpid(mendo, nullptr, 0), mendo);
  // The kernel ends xdelta3 with it; then its descriptor of the file is gone as well.
  for (int tries = 0; tries < 3000 && !has_ended(xdelta3); ++tries) usleep(10 * 1000);
  EXPECT_TRUE(has_ended(xdelta3)) << "xdelta3 still runs";

  std::map<std::string, std::string> expected{{"Member.Txt", old_text}};
  EXPECT_EQ(snapshot(work), expected);
}

TEST_P(Mendo, EveryBitFlipOfADeltaFailsCleanlyOrGivesSomeOutput) {
  // A wrong output is caught afterwards by the member's digest; what must hold here is that a
  // damaged delta never crashes MENDO.EXE, never leaves an output behind a failure and never
  // touches the old file.
  write_file(work / "Member.Txt", "a small old file\n");
  write_file(root / "small_new.txt", "a small new file\n");
  std::string delta = encode(work / "Member.Txt", root / "small_new.txt");
  ASSERT_FALSE(delta.empty());
  int failed = 0, right = 0, wrong = 0;
  for (size_t bit = 0; bit < delta.size() * 8; ++bit) {
    std::string damaged = delta;
    damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
    write_file(start / "Member.Txt", damaged);

    auto result = patch();

    ASSERT_TRUE(result.exited()) << "bit " << bit << ": " << describe(result);
    ASSERT_TRUE(result.exit_code == 0 || result.exit_code == 1) << "bit " << bit << ": " << describe(result);
    ASSERT_EQ(read_file(work / "Member.Txt"), "a small old file\n") << "bit " << bit;
    if (result.exit_code == 0) {
      (read_file(work / "$$$.$$$") == "a small new file\n" ? right : wrong)++;
      fs::remove(work / "$$$.$$$");
    } else {
      ++failed;
    }
    ASSERT_EQ(testsupport::list_directory(work), std::vector<std::string>{"Member.Txt"}) << "bit " << bit;
  }
  std::cout << "bit flips of a " << delta.size() << "-byte delta: " << failed << " failed, " << right
            << " still right, " << wrong << " wrong output\n";
  RecordProperty("failed", failed);
  RecordProperty("right", right);
  RecordProperty("wrong", wrong);
}

INSTANTIATE_TEST_SUITE_P(ResultKeptIn, Mendo, ::testing::Values(Keeping::unnamed_file, Keeping::private_dir),
                         [](const auto& info) {
                           return std::string(info.param == Keeping::unnamed_file ? "AnUnnamedFile" : "APrivateDir");
                         });

}  // namespace
}  // namespace standin_tests
