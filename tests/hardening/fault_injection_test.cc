// Every failure point of a complete run: the nth call of each platform operation is made to fail,
// for every n that the run reaches. Each run must end as the failure convention says (one error
// line, exit code 255, the exit handlers done, nothing changed but what may change), or, where the
// run ignores the operation's result, as the run's own rules give.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

const fs::path FAULT_BINARY = CODLGEN_FAULT_BINARY;

struct FaultRun {
  std::string op;
  int nth;
  bool reached;
  testsupport::RunResult result;
  std::vector<std::string> changed_in_start;   // against the state before the run
  std::vector<std::string> changed_elsewhere;  // old/ and bin/
};

class FaultInjection : public UpdatePackageTest {
 protected:
  // The run of one plan in a fresh directory.
  FaultRun run_with_fault(const std::string& op, int nth, int error) {
    fresh_root(op + "-" + std::to_string(nth));
    write_package(package_with_two_deltas());
    Snapshot start_before = snapshot(start());
    Snapshot rest_before = outside_start();
    set_env("CODLGEN_FAULT", op + ":" + std::to_string(nth) + ":" + std::to_string(error));
    FaultRun run{op, nth, false, run_standard("lzh", "zip", FAULT_BINARY), {}, {}};
    run.reached = run.result.err.find("[fault-probe] reached") != std::string::npos;
    run.changed_in_start = changed_entries(start_before, snapshot(start()));
    run.changed_elsewhere = changed_entries(rest_before, outside_start());
    return run;
  }

  Snapshot outside_start() {
    Snapshot all;
    for (const char* dir : {"old", "bin"})
      for (const auto& [name, content] : snapshot(root() / dir)) all[std::string(dir) + "/" + name] = content;
    return all;
  }
};

// What a complete run changes in the starting directory: both deltas become their members and
// the new archive appears.
const std::set<std::string> COMPLETE_RUN_CHANGES = {"beta.txt", "eps.txt", "CODL2.ZIP"};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text.empty() ? "-" : text;
}

// Wherever the failure comes, the starting directory is left as it was: a member rebuilt before
// it is its delta again, and the run's remains ($odl$.wrk, codlgen.rsp, $$$.$$$) are gone.
void expect_clean_failure(const FaultRun& run, const std::string& label) {
  std::vector<std::string> errors = error_lines(run.result);
  ASSERT_EQ(errors.size(), 1u) << label << testsupport::describe(run.result);
  EXPECT_EQ(errors[0].rfind("Error: ", 0), 0u) << label << errors[0];
  EXPECT_TRUE(run.changed_in_start.empty()) << label << " changed " << joined(run.changed_in_start);
}

// The one failure after which the run cannot clean up: it could not get back from the working
// directory.
bool lost_the_way_back(const std::vector<std::string>& errors) {
  return errors == std::vector<std::string>{"Error: Unable to return to the starting directory"};
}

void expect_members_kept(const fs::path& start, const std::string& label) {
  for (const char* member : {"beta.txt", "eps.txt"}) EXPECT_TRUE(fs::exists(start / member)) << label << member;
}

TEST_F(FaultInjection, EveryFailurePointEndsCleanlyOrAsTheRunIgnoresIt) {
  // A run without a failure is the reference.
  write_package(package_with_two_deltas());
  Snapshot reference_before = snapshot(start());
  testsupport::RunResult reference = run_standard("lzh", "zip", FAULT_BINARY);
  ASSERT_EQ(reference.exit_code, 0) << testsupport::describe(reference);
  std::vector<std::string> complete_changes = changed_entries(reference_before, snapshot(start()));
  ASSERT_EQ(std::set<std::string>(complete_changes.begin(), complete_changes.end()), COMPLETE_RUN_CHANGES);

  std::ostringstream table;
  const char* const ops[] = {"open",  "read",  "write", "close", "rename", "unlink", "link",
                             "mkdir", "rmdir", "spawn", "chdir", "flock",  "fsync"};
  for (const char* op : ops) {
    for (int nth = 1;; ++nth) {
      ASSERT_LT(nth, 200) << op << " never stops being reached";
      FaultRun run = run_with_fault(op, nth, EIO);
      ASSERT_TRUE(run.result.exited()) << op << nth << testsupport::describe(run.result);
      if (!run.reached) {
        EXPECT_EQ(run.result.exit_code, 0) << op << nth << testsupport::describe(run.result);
        break;
      }
      std::string label = std::string(op) + ":" + std::to_string(nth) + " ";
      std::vector<std::string> errors = error_lines(run.result);
      EXPECT_TRUE(run.changed_elsewhere.empty()) << label << joined(run.changed_elsewhere);
      expect_members_kept(start(), label);
      bool leftover_work = fs::exists(work_dir());
      bool leftover_list = fs::exists(start() / "codlgen.rsp");
      bool leftover_record = fs::exists(start() / ".codlgen-state");
      if (run.result.exit_code == 255 && lost_the_way_back(errors)) {
        // The exit handlers name their targets from the starting directory, so the working
        // directory stays; the deltas are put back all the same, and nothing else may change.
        EXPECT_EQ(std::string(op), "chdir") << label;
        for (const std::string& name : run.changed_in_start)
          EXPECT_TRUE(name.rfind("$odl$.wrk", 0) == 0) << label << " changed " << name;
        EXPECT_FALSE(leftover_list) << label;
      } else if (run.result.exit_code == 255) {
        expect_clean_failure(run, label);
        EXPECT_FALSE(leftover_work) << label << testsupport::describe(run.result);
        EXPECT_FALSE(leftover_list) << label;
        EXPECT_FALSE(leftover_record) << label;
      } else {
        // Only a result that the run ignores may let it finish: a close of an index stream (all
        // are closed at once, the count unused), a device opened for standard output (a
        // terminal that is not there, the null device of the delta loop), and the removals of
        // the exit handlers, which leave what they could not remove.
        EXPECT_EQ(run.result.exit_code, 0) << label << testsupport::describe(run.result);
        EXPECT_TRUE(errors.empty()) << label << testsupport::describe(run.result);
        std::set<std::string> changes(run.changed_in_start.begin(), run.changed_in_start.end());
        std::set<std::string> expected = COMPLETE_RUN_CHANGES;
        if (leftover_list) expected.insert("codlgen.rsp");
        if (leftover_record) expected.insert(".codlgen-state");
        if (leftover_work)
          for (const auto& [name, content] : snapshot(start()))
            if (name.rfind("$odl$.wrk", 0) == 0) expected.insert(name);
        EXPECT_EQ(changes, expected) << label;
        // The last step of the exit handlers moves the state record out of the working directory
        // before it removes the directory: a rename that belongs to the removals.
        bool removal = std::string(op) == "unlink" || std::string(op) == "rmdir" || std::string(op) == "rename";
        bool ignored_open_or_close = std::string(op) == "close" || std::string(op) == "open";
        // A delta that cannot be linked is kept as a copy instead.
        bool link_replaced_by_copy = std::string(op) == "link";
        // Without the lock on the starting directory the run goes on as before it had one.
        bool lock_unavailable = std::string(op) == "flock";
        EXPECT_TRUE(removal ? (leftover_work || leftover_list || leftover_record)
                            : ignored_open_or_close || link_replaced_by_copy || lock_unavailable)
            << label << " finished although the failure had an effect";
      }
      table << "| " << op << " | " << nth << " | " << (errors.empty() ? "-" : errors.back()) << " | "
            << run.result.exit_code << " | " << joined(run.changed_in_start) << " |\n";
    }
  }
  if (const char* report = std::getenv("HARDENING_REPORT")) std::ofstream(report) << table.str();
}

// A change of directory that fails ends the run at once: the unpack program never runs in the
// starting directory, and the run never goes on in the working directory as if it were the
// starting one.
TEST_F(FaultInjection, AFailedChangeOfDirectoryEndsTheRunWhereItHappens) {
  struct Case {
    int nth;
    const char* error;
    bool work_dir_stays;
  } cases[] = {
      {1, "Error: Unable to create working directory", false},      // into the working directory
      {2, "Error: Unable to return to the starting directory", true},  // back after the deltas
  };
  for (const Case& c : cases) {
    FaultRun run = run_with_fault("chdir", c.nth, EACCES);
    std::string label = "chdir:" + std::to_string(c.nth) + " ";
    ASSERT_TRUE(run.reached) << label << testsupport::describe(run.result);
    EXPECT_EQ(run.result.exit_code, 255) << label;
    EXPECT_EQ(error_lines(run.result), std::vector<std::string>{c.error}) << label;
    EXPECT_EQ(fs::exists(work_dir()), c.work_dir_stays) << label;
    EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP")) << label;
    for (const char* member : {"alpha.txt", "omega.txt"})
      EXPECT_FALSE(fs::exists(start() / member)) << label << "an old member was unpacked here";
  }
}

// A write error of the response file ends the run with its own message, and the damaged file is
// removed. Console output goes through the C library's streams, so the first write of the layer
// after the response file is opened is the response file's.
TEST_F(FaultInjection, AResponseFileThatCannotBeWrittenIsReportedAndRemoved) {
  write_package(package_with_two_deltas());
  set_env("CODLGEN_FAULT", "write:1:" + std::to_string(ENOSPC) + "@codlgen.rsp");
  testsupport::RunResult result = run_standard("lzh", "zip", FAULT_BINARY);
  EXPECT_EQ(result.exit_code, 255) << testsupport::describe(result);
  EXPECT_EQ(error_lines(result), std::vector<std::string>{"Error: Can't write file codlgen.rsp"});
  EXPECT_FALSE(fs::exists(start() / "codlgen.rsp"));
  EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP"));
  EXPECT_FALSE(fs::exists(work_dir()));
}

}  // namespace
}  // namespace hardening
