// Loading an index file into its line table, its console lines, and the ends of the run that the
// loading and the digest check make.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "index/index_files.h"
#include "index/line_table.h"
#include "platform/platform.h"
#include "platform/testing/hooks.h"
#include "support/captured_stdout.h"
#include "support/files.h"
#include "support/reference_digest.h"
#include "support/temp_dir.h"
#include "test_settings.h"

namespace {

// SetUp gives these values to the code under test, and the tests compute their expected digests
// from the same ones, so both sides must keep using this constant.
const test_settings::Settings SETTINGS{0xFFFF, "64201357"};

std::string repeated_lines(int count, const char* line_end) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + line_end;
  return text;
}

class IndexLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    test_settings::use(SETTINGS);
    // Starts every slot as zeros, so that no test depends on bytes that happened to be in memory.
    std::memset(&table_, 0, sizeof table_);
  }
  void TearDown() override { platform::close_all_streams(); }

  // Writes the file and loads it with its own digest as the expected one.
  void load_uncaptured(const std::string& content) {
    testsupport::write_file(path(), content);
    // Computed from the content in memory by the independent reference, so a load that validates
    // also shows that the digest of the file agrees with it.
    std::string expected = reference::digest(content, SETTINGS.crc_start, SETTINGS.permutation);
    read_index_file(path().c_str(), "CODLINGS.NDX", table_, expected.c_str());
  }

  // The same; returns the console. Not for a death test: the capture would end with the child,
  // its file left behind.
  std::string load(const std::string& content) {
    testsupport::CapturedStdout captured;
    load_uncaptured(content);
    // Text still waiting in an output buffer would be missing from the capture, so it is flushed
    // before the capture is read.
    platform::flush_out();
    return captured.text();
  }

  std::filesystem::path path() const { return dir_ / "codlings.ndx"; }

  std::vector<std::string> usable_lines() const {
    std::vector<std::string> lines;
    // The last counted slot is left out. For an empty file slot_count is 1, the bound is -1 and
    // the list stays empty; a count of 3 gives slots 0 and 1.
    for (int i = 0; i <= table_.slot_count - 2; ++i) lines.push_back(table_.slots[i]);
    return lines;
  }

  testsupport::TempDir dir_;
  LineTable table_;
};

struct LoadCase {
  const char* label;
  std::string content;
  std::vector<std::string> usable;  // slots 0 to slot_count - 2
};

std::vector<LoadCase> load_cases() {
  // A slot takes at most 79 characters of text. A line of 79 therefore pushes its line feed into
  // the next slot, and one of 100 splits into 79 characters and 21 with the line feed.
  std::string line_79(79, 'x');
  std::string line_100(100, 'y');
  return {
      {"lines ending in CR LF lose the CR", "* one\r\n+ two\r\n", {"* one\n", "+ two\n"}},
      {"a CR anywhere is dropped", "a\rb\r\n", {"ab\n"}},
      {"an unterminated last line is usable", "* one\n+ two", {"* one\n", "+ two"}},
      {"0x1A behind a line feed ends the file", "* one\n\x1A" "junk\n", {"* one\n"}},
      {"0x1A inside a line cuts it off, usable", "* one\n+ tw\x1A" "o\n", {"* one\n", "+ tw"}},
      {"an empty file has no lines", "", {}},
      {"a line of 79 characters leaves its line feed alone", line_79 + "\nnext\n",
       {line_79, "\n", "next\n"}},
      {"a line of 100 characters takes two slots", line_100 + "\nnext\n",
       {std::string(79, 'y'), std::string(21, 'y') + "\n", "next\n"}},
  };
}

TEST_F(IndexLoading, StoresEveryLinePieceInItsSlot) {
  for (const LoadCase& c : load_cases()) {
    SCOPED_TRACE(c.label);
    // The cases share one table, so each starts from zeros again instead of the lines of the case
    // before.
    std::memset(&table_, 0, sizeof table_);
    EXPECT_EQ(load(c.content), "Reading CODLINGS.NDX - CODLINGS.NDX validated\n");
    EXPECT_EQ(usable_lines(), c.usable);
  }
}

// The read that meets the end of the file takes a slot too: "a\nb\n" gives two pieces and a count
// of 3. With "a\n\x1A" the mark adds no piece, so the count is 2.
TEST_F(IndexLoading, CountsOneSlotMoreThanTheUsableLines) {
  struct {
    std::string content;
    int slot_count;
  } cases[] = {
      {"", 1},
      {"a\nb\n", 3},
      {"a\nb", 3},
      {"a\n\x1A", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    load(c.content);
    EXPECT_EQ(table_.slot_count, c.slot_count);
  }
}

// Consumers rely on zeros behind a short line: a field there reads as empty.
TEST_F(IndexLoading, LeavesZerosBehindEachTerminator) {
  load("* a\nlonger line\n");
  // "* a\n" fills columns 0 to 3, so column 4 is its terminator and the zeros must run from there
  // to the end of the slot.
  for (int column = 4; column < INDEX_SLOT_SIZE; ++column) ASSERT_EQ(table_.slots[0][column], '\0');
  EXPECT_EQ(table_.slots[2][0], '\0');  // the read that met the end stored nothing
}

TEST_F(IndexLoading, FitsFiveHundredTwelveLines) {
  load(repeated_lines(512, "\n"));
  // 512 pieces and the read that met the end; the last usable slot is 511.
  EXPECT_EQ(table_.slot_count, 513);
  EXPECT_STREQ(table_.slots[511], "line 511\n");

  std::memset(&table_, 0, sizeof table_);
  load(repeated_lines(511, "\n") + "unterminated");
  EXPECT_EQ(table_.slot_count, 513);
  EXPECT_STREQ(table_.slots[511], "unterminated");
}

using IndexLoadingDeathTest = IndexLoading;

// The whole error stream of the ended run, byte for byte.
testing::Matcher<const std::string&> error_line(const std::string& message) {
  // A plain string would be taken as a regular expression that may match anywhere in the output;
  // this matcher demands equality.
  return testing::Matcher<const std::string&>("Error: " + message + "\n");
}

// Each content makes 513 pieces, one too many. In the last case the line of 100 characters counts
// twice: 511 + 2.
TEST_F(IndexLoadingDeathTest, RefusesAFileOfMoreThanFiveHundredTwelvePieces) {
  struct {
    const char* label;
    std::string content;
  } cases[] = {
      {"513 lines", repeated_lines(513, "\n")},
      {"512 lines and an unterminated piece", repeated_lines(512, "\n") + "more"},
      {"511 lines and one of 100 characters", repeated_lines(511, "\n") + std::string(100, 'z') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EXIT(load_uncaptured(c.content), testing::ExitedWithCode(255),
                error_line("CODLINGS.NDX has more than 512 lines"));
  }
}

TEST_F(IndexLoadingDeathTest, FailsValidationForAWrongOrMissingDigest) {
  testsupport::write_file(path(), "* one\n");
  std::string right = reference::digest("* one\n", SETTINGS.crc_start, SETTINGS.permutation);
  std::string lower_case = right;
  for (char& c : lower_case) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The seven-character prefix and the nine-character extension show that the comparison covers
  // the whole length, not just the shared part.
  for (const std::string& wrong : {std::string("00000000"), right.substr(0, 7), right + "0"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EXIT(read_index_file(path().c_str(), "CODLINGS.OLD", table_, wrong.c_str()),
                testing::ExitedWithCode(255), error_line("CODLINGS.OLD failed validation"));
  }
  // A digest made of decimal digits alone has no lower-case form; it would validate and the run
  // would not end.
  if (lower_case != right) {
    EXPECT_EXIT(read_index_file(path().c_str(), "CODLINGS.OLD", table_, lower_case.c_str()),
                testing::ExitedWithCode(255), error_line("CODLINGS.OLD failed validation"));
  }
}

// A read error ends the loading, and the file fails even though its digest would match.
TEST_F(IndexLoadingDeathTest, AReadErrorFailsTheValidation) {
  testsupport::write_file(path(), "* one\n+ two\n");
  std::string right = reference::digest("* one\n+ two\n", SETTINGS.crc_start, SETTINGS.permutation);
  EXPECT_EXIT(
      {
        platform::testing::fail_call("read", 1, EIO);
        read_index_file(path().c_str(), "CODLINGS.NEW", table_, right.c_str());
      },
      testing::ExitedWithCode(255), error_line("CODLINGS.NEW failed validation"));
}

// This message shows the path as passed in, while the validation messages show the separate
// display name.
TEST_F(IndexLoadingDeathTest, AMissingFileCannotBeOpened) {
  EXPECT_EXIT(read_index_file((dir_ / "codlings.new").c_str(), "CODLINGS.NEW", table_, "00000000"),
              testing::ExitedWithCode(255), error_line("Can't open file " + (dir_ / "codlings.new").string()));
}

}  // namespace
