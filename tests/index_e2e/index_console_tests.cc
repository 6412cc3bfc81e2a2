// The index-file stage of a real run: console lines and errors byte for byte, with the digest
// settings handed to the test program through its environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/archiver_rows.h"
#include "support/binaries.h"
#include "support/fake_programs.h"
#include "support/files.h"
#include "support/reference_digest.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunResult;

// The reference digest here and the program under test must start from the same value. run()
// passes it on in decimal, so 0x1D0F arrives as the text 7439.
const uint16_t CRC_START = 0x1D0F;
const char* const PERMUTATION = "31750642";

const char* const NDX_VALIDATED = "Reading CODLINGS.NDX - CODLINGS.NDX validated\n";
const char* const OLD_VALIDATED = "Reading CODLINGS.OLD - CODLINGS.OLD validated\n";
const char* const NEW_VALIDATED = "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

// The defaults form a set that passes validation, and each test alters only what it is about.
// new_index has no line end after its last line, so its final character is a digit of the last
// value, which the wrong-digest test relies on.
struct IndexFiles {
  std::string ndx = "* CHANGED.TXT   a changed member\r\n+ ADDED.TXT     a new one\r\n"
                    "  KEPT.TXT      kept\r\n";
  std::string old_index = "1.0\r\nCHANGED.TXT  0123ABCD\r\nKEPT.TXT     4567CDEF\r\n";
  std::string new_index = "1.1\r\nCHANGED.TXT  89ABCDEF\r\nADDED.TXT    01234567\r\nKEPT.TXT     4567CDEF";
};

std::string digest(const std::string& content) { return reference::digest(content, CRC_START, PERMUTATION); }

class IndexStage : public ::testing::Test {
 protected:
  // run() makes bin the whole PATH, so a program looked up there can only be one of these fakes.
  // start becomes the working directory, and old is handed over as the last argument.
  void SetUp() override {
    for (const std::string& program : testsupport::archiver_programs())
      testsupport::install_fake_program(dir_ / "bin", program);
    std::filesystem::create_directories(dir_ / "start");
    std::filesystem::create_directories(dir_ / "old");
  }

  // Writes the index files (codlings.new only when asked) and runs with the digests of expected
  // as the expected digests.
  RunResult run(const IndexFiles& on_disk, const IndexFiles& expected, bool write_new = true) {
    testsupport::write_file(dir_ / "start" / "codlings.ndx", on_disk.ndx);
    testsupport::write_file(dir_ / "start" / "codlings.old", on_disk.old_index);
    if (write_new) testsupport::write_file(dir_ / "start" / "codlings.new", on_disk.new_index);
    testsupport::RunOptions options;
    options.working_dir = dir_ / "start";
    // The files on disk come from on_disk but the digests from expected, so passing the same set
    // twice makes all three valid, while a difference in one file makes just that file fail.
    options.environment = {
        {"PATH", (dir_ / "bin").string()},
        {"CODLGEN_TEST_CRC_START", std::to_string(CRC_START)},
        {"CODLGEN_TEST_PERMUTATION", PERMUTATION},
        {"CODLGEN_TEST_NDX_DIGEST", digest(expected.ndx)},
        {"CODLGEN_TEST_OLD_DIGEST", digest(expected.old_index)},
        {"CODLGEN_TEST_NEW_DIGEST", digest(expected.new_index)},
    };
    return testsupport::run_program(testsupport::codlgen_test_settings_binary(),
                                    {"lzh", "zip", (dir_ / "old").string()}, options);
  }

  bool work_dir_exists() const { return std::filesystem::exists(dir_ / "start" / "$odl$.wrk"); }

  testsupport::TempDir dir_;
};

TEST_F(IndexStage, ValidIndexFilesPrintThreeValidatedLines) {
  IndexFiles files;
  RunResult result = run(files, files);
  // The three lines differ only in the extension and so have equal length: 46 characters each, 138
  // in all. Only this prefix is compared, because a valid run goes on and may print more.
  EXPECT_EQ(result.out.substr(0, std::string(NDX_VALIDATED).size() * 3),
            std::string(NDX_VALIDATED) + OLD_VALIDATED + NEW_VALIDATED)
      << testsupport::describe(result);
  EXPECT_EQ(result.err.find("CODLINGS"), std::string::npos) << testsupport::describe(result);
}

TEST_F(IndexStage, AWrongDigestStopsTheRunAtThatFile) {
  IndexFiles right;
  struct {
    const char* label;
    IndexFiles on_disk;
    std::string out;
    std::string err;
  } cases[] = {
      {"codlings.ndx", right, "Reading CODLINGS.NDX\n", "Error: CODLINGS.NDX failed validation\n"},
      {"codlings.old", right, std::string(NDX_VALIDATED) + "Reading CODLINGS.OLD\n",
       "Error: CODLINGS.OLD failed validation\n"},
      {"codlings.new", right, std::string(NDX_VALIDATED) + OLD_VALIDATED + "Reading CODLINGS.NEW\n",
       "Error: CODLINGS.NEW failed validation\n"},
  };
  // One byte changed in each file in turn; a byte behind 0x1A counts too.
  cases[0].on_disk.ndx[3] = 'c';
  cases[1].on_disk.old_index += "\x1A";
  // Turns the closing 4567CDEF into 4567CDEE, keeping the length the same.
  cases[2].on_disk.new_index.back() = 'E';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RunResult result = run(c.on_disk, right);
    // The failing file still gets its Reading line, but that line ends at the name. Files after it
    // in the order ndx, old, new leave no trace in the output.
    EXPECT_EQ(result.out, c.out) << testsupport::describe(result);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_FALSE(work_dir_exists());
  }
}

TEST_F(IndexStage, AMissingIndexFileCannotBeOpened) {
  IndexFiles files;
  RunResult result = run(files, files, /*write_new=*/false);
  // No Reading line for CODLINGS.NEW is expected: the file has to be opened before its name is
  // announced. The error gives the name in lower case, unlike the validation messages.
  EXPECT_EQ(result.out, std::string(NDX_VALIDATED) + OLD_VALIDATED) << testsupport::describe(result);
  EXPECT_EQ(result.err, "Error: Can't open file codlings.new\n");
  EXPECT_EQ(result.exit_code, 255);
}

TEST_F(IndexStage, AnIndexFileOfMoreThan512PiecesEndsTheRun) {
  IndexFiles files;
  // The default old_index already has three lines, so these 512 bring it to 515, past the limit.
  for (int i = 0; i < 512; ++i) files.old_index += "MEMBER" + std::to_string(i) + ".TXT 0123ABCD\r\n";
  // The digests are taken from the enlarged file too, so the run ends because of the line count
  // and not because of a mismatch.
  RunResult result = run(files, files);
  EXPECT_EQ(result.out, std::string(NDX_VALIDATED) + "Reading CODLINGS.OLD\n") << testsupport::describe(result);
  EXPECT_EQ(result.err, "Error: CODLINGS.OLD has more than 512 lines\n");
  EXPECT_EQ(result.exit_code, 255);
}

// Names are checked once all three files are valid, before the working directory exists.
TEST_F(IndexStage, AnInvalidNameOrTagEndsTheRunBeforeTheWorkingDirectory) {
  struct {
    const char* label;
    IndexFiles files;
    std::string err;
  } cases[] = {
      {"member name", {}, "Error: Invalid member name ..\\SECRET\n"},
      {"edition tag", {}, "Error: Invalid edition tag ../1.1\n"},
  };
  // The default ndx ends with CR LF, so the addition forms a fourth line of its own.
  cases[0].files.ndx += "+ ..\\SECRET\r\n";
  // Replaces the whole file, leaving the tag as its only line.
  cases[1].files.new_index = "../1.1\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Digests of the altered files are expected, so all three validate and the run gets as far as
    // checking names.
    RunResult result = run(c.files, c.files);
    EXPECT_EQ(result.out, std::string(NDX_VALIDATED) + OLD_VALIDATED + NEW_VALIDATED)
        << testsupport::describe(result);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_FALSE(work_dir_exists());
  }
}

}  // namespace
