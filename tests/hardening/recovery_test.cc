// Runs that were killed where no exit handler could run, and the next run in the same directory:
// it finds the dead run's state record and mends what that run left, whatever the moment, while
// a live run (or a program that a dead run started and that is still at work) keeps the
// directory to itself, and a working directory without such a record is left alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <thread>

#include "support/call_trace.h"
#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using testsupport::describe;

const fs::path PLAIN_BINARY = testsupport::codlgen_test_settings_binary();
const fs::path KILL_BINARY = CODLGEN_KILL_BINARY;
const fs::path FAULT_BINARY = CODLGEN_FAULT_BINARY;

const std::string RECOVERED = "Recovered the update package from an interrupted run";
const std::string FINISHED = "Finished the clean-up of an interrupted run; .\\CODL2.ZIP is complete";
const std::string UNABLE = "Error: Unable to create working directory";

class Recovery : public UpdatePackageTest {
 public:
  void install(const fs::path& program, const fs::path& dir, const std::string& name) {
    fs::remove(dir / name);
    fs::copy_file(program, dir / name);
    testsupport::make_executable(dir / name);
  }

  // What a run leaves behind when it is done with the directory: nothing of its own.
  void expect_nothing_left() {
    for (const char* name : {"$odl$.wrk", ".codlgen-state", ".codlgen-state.new", "codlgen.rsp"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(start() / name))) << name;
  }

  // The rebuilt members in the starting directory, and the new archive holding them.
  void expect_new_edition() {
    auto archive = read_fake_archive(testsupport::read_file(start() / "CODL2.ZIP"));
    ASSERT_TRUE(archive.has_value()) << "no new archive";
    std::map<std::string, std::string> held;
    for (const Member& member : *archive) held[member.name] = member.content;
    for (const Member& member : package_with_two_deltas().new_members) {
      EXPECT_EQ(testsupport::read_file(start() / member.name), member.content) << member.name;
      EXPECT_EQ(held[member.name], member.content) << member.name;
    }
  }

  // The old archive's directory relative to the starting directory: its path is then looked up in
  // directories that only the test changes, so every run makes the same system calls (an
  // absolute path is looked up through the temporary directory's parent, shared with others).
  testsupport::RunResult run_from_relative_old_dir(const fs::path& program) {
    return run({"lzh", "zip", "../" + old_dir_name}, program);
  }

  // The calls of a complete run of the kill build, which kills nothing unless told.
  std::vector<testsupport::TracedCall> trace_of_complete_run() {
    fresh_root("trace");
    write_package(package_with_two_deltas());
    const fs::path trace = root().parent_path() / "calls.txt";
    fs::remove(trace);
    set_env("CODLGEN_CALL_TRACE", trace.string());
    testsupport::RunResult complete = run_from_relative_old_dir(KILL_BINARY);
    set_env("CODLGEN_CALL_TRACE", "");
    EXPECT_EQ(complete.exit_code, 0) << describe(complete);
    return testsupport::read_call_trace(trace);
  }

  testsupport::RunResult killed_at_call(long n) {
    set_env("CODLGEN_KILL_AT_CALL", std::to_string(n));
    testsupport::RunResult killed = run_from_relative_old_dir(KILL_BINARY);
    set_env("CODLGEN_KILL_AT_CALL", "");
    return killed;
  }
};

// The defect: a run killed between two deltas left a working directory that only four manual
// commands cleared, and the same command said "Unable to create working directory".
TEST_F(Recovery, ARunKilledBetweenTwoDeltasIsRecoveredByTheSameCommand) {
  write_package(package_with_two_deltas());
  fs::remove(start() / "MENDO.EXE");
  fs::copy_file(KILLING_APPLIER_BINARY, start() / "MENDO.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("KILL_PARENT_ON", "eps.txt");

  testsupport::RunResult killed = run_standard();
  ASSERT_EQ(killed.signal, SIGKILL) << describe(killed);
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), "beta, second edition\n");
  ASSERT_TRUE(fs::is_directory(work_dir()));

  set_env("KILL_PARENT_ON", "");
  testsupport::RunResult next = run_standard();
  EXPECT_EQ(next.exit_code, 0) << describe(next);
  EXPECT_EQ(error_lines(next), std::vector<std::string>{});
  std::vector<std::string> out = lines_of(console_text());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), RECOVERED);
  expect_new_edition();
  expect_nothing_left();

  // After the line, the run prints exactly what a run that nothing interrupted prints.
  std::vector<std::string> recovered_run(out.begin() + 1, out.end());
  fresh_root("plain");
  write_package(package_with_two_deltas());
  testsupport::RunResult plain = run_standard();
  ASSERT_EQ(plain.exit_code, 0) << describe(plain);
  EXPECT_EQ(recovered_run, lines_of(console_text()));
  EXPECT_EQ(error_lines(plain), std::vector<std::string>{});
}

// A working directory without codlgen's record (from an older codlgen, or not from codlgen at
// all), or with one that does not hold what a run writes, stops the run as ever, and nothing in
// it or beside it changes.
TEST_F(Recovery, AWorkingDirectoryWithoutARecordIsLeftAsItIs) {
  struct Remains {
    const char* name;
    std::map<std::string, std::string> files;  // under the starting directory
  };
  const std::string heading = "codlgen run state record 1\n";
  const std::vector<Remains> cases = {
      {"LeftByAnOlderCodlgen",
       {{"$odl$.wrk/.deltas/beta.txt", fake_delta("beta, second edition\n")},
        {"$odl$.wrk/alpha.txt", "alpha, kept\n"}}},
      {"AnotherLayout", {{"$odl$.wrk/.codlgen-state", "codlgen run state record 2\nstage started\n"}}},
      {"AnUnknownStage", {{"$odl$.wrk/.codlgen-state", heading + "stage unpacking\n"}}},
      {"ATrailingLine", {{"$odl$.wrk/.codlgen-state", heading + "stage started\nmore\n"}}},
      {"NoArchiveWhereOneBelongs", {{"$odl$.wrk/.codlgen-state", heading + "stage packing\n"}}},
      {"AnArchiveOutsideTheStartingDirectory",
       {{"$odl$.wrk/.codlgen-state", heading + "stage packing\narchive ..\\victim.txt\n"}}},
      {"AnArchiveNamedByAnAbsolutePath",
       {{"$odl$.wrk/.codlgen-state", heading + "stage packing\narchive \\victim.txt\n"}}},
      {"AKeptDeltaThatNoMemberCouldHave",
       {{"$odl$.wrk/.codlgen-state", heading + "stage started\n"},
        {"$odl$.wrk/.deltas/a:b", fake_delta("beta, second edition\n")}}},
  };
  for (const Remains& remains : cases) {
    SCOPED_TRACE(remains.name);
    fresh_root("case");
    write_package(package_with_two_deltas());
    testsupport::write_file(root() / "victim.txt", "mine\n");
    for (const auto& [name, content] : remains.files) testsupport::write_file(start() / name, content);
    Snapshot before = snapshot(root());
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), UNABLE) << describe(result);
    EXPECT_EQ(console_text().find(RECOVERED), std::string::npos);
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
}

// While a run works, a second one in the same directory changes nothing and stops with the
// message of an existing working directory; the first completes undisturbed.
TEST_F(Recovery, ALiveRunKeepsTheStartingDirectoryToItself) {
  write_package(package_with_two_deltas());
  const fs::path go_on = root().parent_path() / "go.on";
  install(SIGNALLING_TOOL_BINARY, bin(), "LHA.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("WAIT_FOR_FILE", go_on.string());
  testsupport::RunOptions first_options = run_options();
  first_options.stdout_file = root().parent_path() / "first.out";
  testsupport::RunResult first;
  std::thread first_run([&] { first = testsupport::run_program(PLAIN_BINARY, {"lzh", "zip", old_dir().string()}, first_options); });
  // The first run's record is there before its unpacker starts.
  for (int tenth = 0; tenth < 300 && !fs::exists(work_dir() / ".codlgen-state"); ++tenth)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

  Snapshot during = snapshot(start());
  testsupport::RunResult second = run_standard();
  EXPECT_EQ(second.exit_code, 255) << describe(second);
  EXPECT_EQ(error_lines(second), std::vector<std::string>{UNABLE});
  EXPECT_EQ(changed_entries(during, snapshot(start())), std::vector<std::string>{});

  testsupport::write_file(go_on, "");
  first_run.join();
  EXPECT_EQ(first.exit_code, 0) << describe(first);
  EXPECT_EQ(testsupport::read_file(root().parent_path() / "first.out").find(RECOVERED), std::string::npos);
  expect_new_edition();
  expect_nothing_left();
}

// A program that a killed run started can still be at work (a stand-in ending after codlgen died,
// or any program on a host where children do not die with their parent; here the packer, which
// goes on to make the whole archive). It holds the run's lock on the directory, so the next run
// touches nothing until it has ended; then that run removes the archive, which no run vouched
// for, and rebuilds the edition.
TEST_F(Recovery, AProgramOfAKilledRunHoldsTheDirectoryUntilItEnds) {
  testsupport::adopt_orphans();
  write_package(package_with_two_deltas());
  const fs::path go_on = root().parent_path() / "go.on";
  install(SIGNALLING_TOOL_BINARY, bin(), "PKZIP.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("SIGNAL_PARENT", std::to_string(SIGKILL));
  set_env("OUTLIVE_PARENT", "1");
  set_env("WAIT_FOR_FILE", go_on.string());
  testsupport::RunOptions options = run_options();
  options.stderr_file = root().parent_path() / "killed.err";
  testsupport::RunResult killed = testsupport::run_program(PLAIN_BINARY, {"lzh", "zip", old_dir().string()}, options);
  ASSERT_EQ(killed.signal, SIGKILL) << describe(killed);

  set_env("SIGNAL_PARENT", "");
  Snapshot while_it_works = snapshot(start());
  testsupport::RunResult too_soon = run_standard();
  EXPECT_EQ(too_soon.exit_code, 255) << describe(too_soon);
  EXPECT_EQ(last_error_line(too_soon), UNABLE);
  EXPECT_EQ(console_text().find(RECOVERED), std::string::npos);
  EXPECT_EQ(changed_entries(while_it_works, snapshot(start())), std::vector<std::string>{});

  testsupport::write_file(go_on, "");
  testsupport::reap_orphans();
  ASSERT_TRUE(fs::exists(start() / "CODL2.ZIP")) << "the packer of the killed run made no archive";
  testsupport::RunResult next = run_standard();
  EXPECT_EQ(next.exit_code, 0) << describe(next);
  // Its packer found the name free again.
  EXPECT_EQ(lines_of(console_text()).front(), RECOVERED);
  expect_new_edition();
  expect_nothing_left();
}

// Killed once the new archive was complete and on the disk: the next run finishes the clean-up,
// keeps the archive as it is, says so in its one line and ends with status 0, at each moment of
// the clean-up.
TEST_F(Recovery, ARunKilledAfterItsPackIsFinishedByTheNext) {
  std::vector<testsupport::TracedCall> calls = trace_of_complete_run();
  struct Moment {
    const char* name;
    long call;
  } moments[] = {
      {"DroppingAKeptDelta", testsupport::first_call(calls, "unlink", "$odl$.wrk/.deltas/beta.txt")},
      // The working directory is emptied by the entries' own names.
      {"RemovingAnOldMember", testsupport::first_call(calls, "unlink", "alpha.txt")},
      {"MovingTheRecordOut", testsupport::last_call(calls, "rename", ".codlgen-state")},
      {"RemovingTheWorkingDirectory", testsupport::last_call(calls, "rmdir", "$odl$.wrk")},
      {"RemovingTheRecord", testsupport::last_call(calls, "unlink", ".codlgen-state")},
  };
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    ASSERT_NE(moment.call, 0) << "no such call in the trace";
    fresh_root("m");
    write_package(package_with_two_deltas());
    testsupport::RunResult killed = killed_at_call(moment.call);
    ASSERT_EQ(killed.signal, SIGKILL) << describe(killed);
    std::string archive = testsupport::read_file(start() / "CODL2.ZIP");

    testsupport::RunResult next = run_standard();
    EXPECT_EQ(next.exit_code, 0) << describe(next);
    EXPECT_EQ(console_text(), FINISHED + "\n");
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(testsupport::read_file(start() / "CODL2.ZIP"), archive);
    expect_new_edition();
    expect_nothing_left();
  }
}

// Every file that a complete run leaves as the only copy of the new edition, and the starting
// directory's entries for them, are flushed to the disk, and the record says the archive is
// packed, before the first kept delta goes.
TEST_F(Recovery, TheNewEditionIsOnTheDiskBeforeTheKeptDeltasGo) {
  std::vector<testsupport::TracedCall> calls = trace_of_complete_run();
  long first_drop = testsupport::first_call(calls, "unlink", "$odl$.wrk/.deltas/beta.txt");
  ASSERT_NE(first_drop, 0);
  auto flushed_before_drop = [&](const std::string& path) {
    for (size_t i = 0; i + 1 < calls.size(); ++i)
      if (calls[i].op == "open" && calls[i].path == path && calls[i + 1].op == "fsync" && calls[i + 1].number < first_drop)
        return true;
    return false;
  };
  for (const char* path : {"./CODL2.ZIP", "beta.txt", "eps.txt", "."})
    EXPECT_TRUE(flushed_before_drop(path)) << path << " not flushed before " << describe_call(calls, first_drop);
  long packed_record = testsupport::last_call(calls, "rename", "$odl$.wrk/.codlgen-state");
  EXPECT_TRUE(packed_record != 0 && packed_record < first_drop);
  EXPECT_TRUE(flushed_before_drop("$odl$.wrk")) << "the record's rename";
}

// A run that could not get back from the working directory leaves it, with its record, out of
// the exit handlers' reach; the next run puts every delta back and rebuilds.
TEST_F(Recovery, ARunThatLostItsWayBackIsRecovered) {
  write_package(package_with_two_deltas());
  set_env("CODLGEN_FAULT", "chdir:2:" + std::to_string(EACCES));
  testsupport::RunResult lost = run_standard("lzh", "zip", FAULT_BINARY);
  EXPECT_EQ(last_error_line(lost), "Error: Unable to return to the starting directory");
  ASSERT_TRUE(fs::exists(work_dir() / ".codlgen-state"));

  set_env("CODLGEN_FAULT", "");
  testsupport::RunResult next = run_standard();
  EXPECT_EQ(next.exit_code, 0) << describe(next);
  EXPECT_EQ(lines_of(console_text()).front(), RECOVERED);
  expect_new_edition();
  expect_nothing_left();
}

}  // namespace
}  // namespace hardening
