// The run's state record: where it lies at each step, what it holds, what is not one, and how
// the end of the working directory treats it. Each test works in a temporary directory.
#include "shared/run_record.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/exit_handlers.h"
#include "shared/fixed_names.h"
#include "platform/platform.h"
#include "platform/testing/hooks.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::list_directory;
using testsupport::read_file;
using testsupport::write_file;

const std::string HEADING = "codlgen run state record 1\n";

class RunRecordTest : public testsupport::TempDirTest {
 protected:
  void SetUp() override {
    previous_dir_ = fs::current_path();
    fs::current_path(temp_dir.path());
  }
  void TearDown() override {
    platform::testing::reset();
    fs::current_path(previous_dir_);
  }

  // The steps of a run up to a working directory that holds its record.
  void make_work_dir_with_record() {
    ASSERT_TRUE(begin_run_record());
    ASSERT_TRUE(platform::make_directory(WORK_DIR));
    ASSERT_TRUE(move_run_record_into_work_dir());
  }

  // The record in WORK_DIR, read as the next run reads it.
  const RunRecord& read_back() {
    EXPECT_TRUE(read_run_record(WORK_DIR_RUN_RECORD, record_));
    return record_;
  }

 private:
  fs::path previous_dir_;
  RunRecord record_;
};

TEST_F(RunRecordTest, TheRecordLiesBesideWorkDirUntilItIsMovedIn) {
  ASSERT_TRUE(begin_run_record());
  EXPECT_EQ(read_file(RUN_RECORD), HEADING + "stage started\n");
  EXPECT_EQ(list_directory("."), std::vector<std::string>{RUN_RECORD});
  ASSERT_TRUE(platform::make_directory(WORK_DIR));
  ASSERT_TRUE(move_run_record_into_work_dir());
  EXPECT_EQ(list_directory("."), std::vector<std::string>{WORK_DIR});
  EXPECT_EQ(list_directory(WORK_DIR), std::vector<std::string>{RUN_RECORD});
  EXPECT_EQ(read_back().stage, RunStage::started);
}

TEST_F(RunRecordTest, EachStageReplacesTheRecordWhole) {
  make_work_dir_with_record();
  ASSERT_TRUE(record_run_stage(RunStage::response_file));
  EXPECT_EQ(read_file(fs::path(WORK_DIR) / RUN_RECORD), HEADING + "stage response-file\n");
  ASSERT_TRUE(record_run_stage(RunStage::packing, ".\\CODL2 B.ZIP"));
  const RunRecord& packing = read_back();
  EXPECT_EQ(packing.stage, RunStage::packing);
  EXPECT_STREQ(packing.new_archive.c_str(), ".\\CODL2 B.ZIP");
  ASSERT_TRUE(record_run_stage(RunStage::packed, ".\\CODL2 B.ZIP"));
  EXPECT_EQ(read_file(fs::path(WORK_DIR) / RUN_RECORD), HEADING + "stage packed\narchive .\\CODL2 B.ZIP\n");
  // No draft stays behind.
  EXPECT_EQ(list_directory(WORK_DIR), std::vector<std::string>{RUN_RECORD});
}

// A failure after the new version was renamed into place (its directory's flush) must not leave
// a record that claims more than was done.
TEST_F(RunRecordTest, AStageThatCannotBeRecordedLeavesTheOneBefore) {
  make_work_dir_with_record();
  ASSERT_TRUE(record_run_stage(RunStage::packing, ".\\CODL2.ZIP"));
  // The draft's flush, then the directory's.
  ASSERT_TRUE(platform::testing::fail_call("fsync", 2, EIO));
  EXPECT_FALSE(record_run_stage(RunStage::packed, ".\\CODL2.ZIP"));
  EXPECT_TRUE(platform::testing::planned_failure_happened());
  EXPECT_EQ(read_back().stage, RunStage::packing);
  EXPECT_EQ(list_directory(WORK_DIR), std::vector<std::string>{RUN_RECORD});
}

TEST_F(RunRecordTest, AFirstRecordThatCannotBeWrittenLeavesNothing) {
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    ASSERT_TRUE(platform::testing::fail_call("fsync", nth, EIO));
    EXPECT_FALSE(begin_run_record());
    EXPECT_EQ(list_directory("."), std::vector<std::string>{});
  }
}

TEST_F(RunRecordTest, WhatIsNotARecord) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"another heading", "codlgen run state record 2\nstage started\n"},
      {"no stage", HEADING},
      {"an unknown stage", HEADING + "stage unpacked\n"},
      {"a stage cut short", HEADING + "stage start"},
      {"a line after it", HEADING + "stage started\nstage packed\n"},
      {"packing without its archive", HEADING + "stage packing\n"},
      {"an empty archive", HEADING + "stage packing\narchive \n"},
      {"an archive too long for a path", HEADING + "stage packed\narchive .\\" + std::string(80, 'A') + "\n"},
      {"a NUL in the archive", HEADING + "stage packed\narchive .\\A" + std::string(1, '\0') + "B\n"},
      {"carriage returns", "codlgen run state record 1\r\nstage started\r\n"},
  };
  for (const auto& [label, content] : cases) {
    write_file("record", content);
    RunRecord record;
    EXPECT_FALSE(read_run_record("record", record)) << label;
  }
  RunRecord record;
  EXPECT_FALSE(read_run_record("missing", record));
}

// The end of WORK_DIR, after remove_work_dir has deleted its ordinary files.
TEST_F(RunRecordTest, WithOnlyTheRecordLeftEverythingGoes) {
  make_work_dir_with_record();
  write_file(fs::path(WORK_DIR) / "MEMBER.TXT", "x");
  remove_work_dir();
  EXPECT_EQ(list_directory("."), std::vector<std::string>{});
}

TEST_F(RunRecordTest, KeptDeltasKeepTheRecordForTheNextRun) {
  make_work_dir_with_record();
  write_file(fs::path(WORK_DIR) / KEPT_DELTAS_NAME / "BETA.TXT", "delta");
  remove_work_dir();
  EXPECT_EQ(list_directory(WORK_DIR), (std::vector<std::string>{RUN_RECORD, KEPT_DELTAS_NAME}));
}

// As the design has it, a hidden file or a subdirectory keeps WORK_DIR; without a record, the
// next run refuses it, as ever.
TEST_F(RunRecordTest, AnythingElseLeftKeepsWorkDirButNotTheRecord) {
  make_work_dir_with_record();
  write_file(fs::path(WORK_DIR) / ".hidden", "x");
  remove_work_dir();
  EXPECT_EQ(list_directory(WORK_DIR), std::vector<std::string>{".hidden"});
}

TEST_F(RunRecordTest, ARecordNotYetMovedInGoesWithTheEmptyWorkDir) {
  ASSERT_TRUE(begin_run_record());
  ASSERT_TRUE(platform::make_directory(WORK_DIR));
  remove_work_dir();
  EXPECT_EQ(list_directory("."), std::vector<std::string>{});
}

TEST_F(RunRecordTest, AbandonedBeforeWorkDirExists) {
  ASSERT_TRUE(begin_run_record());
  abandon_run_record();
  EXPECT_EQ(list_directory("."), std::vector<std::string>{});
}

// The last steps can be made by the next run for a dead one: move out, remove WORK_DIR, remove.
TEST_F(RunRecordTest, TheRecordGoesLastAndNotWhileWorkDirHoldsMore) {
  write_file(fs::path(WORK_DIR) / RUN_RECORD, HEADING + "stage started\n");
  write_file(fs::path(WORK_DIR) / "MEMBER.TXT", "x");
  EXPECT_FALSE(remove_record_and_work_dir());
  EXPECT_EQ(list_directory(WORK_DIR), (std::vector<std::string>{RUN_RECORD, "MEMBER.TXT"}));
  fs::remove(fs::path(WORK_DIR) / "MEMBER.TXT");
  EXPECT_TRUE(remove_record_and_work_dir());
  EXPECT_EQ(list_directory("."), std::vector<std::string>{});
}

}  // namespace
