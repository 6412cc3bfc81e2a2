// MENDO.EXE OLD OUT DELTA on real VCDIFF deltas from xdelta3, run as codlgen runs it: from the
// working directory, with the delta file in the starting directory under the member's name.
#include <gtest/gtest.h>

#include <iostream>

#include "standin_harness.h"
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

class Mendo : public ::testing::Test {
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
                               const std::string& delta_name = "..\\MEMBER.TXT") {
    return run_standin(work, "MENDO.EXE", {old_name, "$$$.$$$", delta_name});
  }
};

TEST_F(Mendo, WritesThePatchedFileAndLeavesTheOldOne) {
  auto result = patch();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  std::map<std::string, std::string> expected{{"Member.Txt", old_text}, {"$$$.$$$", new_text}};
  EXPECT_EQ(snapshot(work), expected);
}

TEST_F(Mendo, FailsWithoutOutputOnBadInputs) {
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

TEST_F(Mendo, NeverWritesOverAnExistingOutput) {
  write_file(work / "$$$.$$$", "left from before");
  auto result = patch();
  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(read_file(work / "$$$.$$$"), "left from before");
}

TEST_F(Mendo, EveryBitFlipOfADeltaFailsCleanlyOrGivesSomeOutput) {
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

}  // namespace
}  // namespace standin_tests
