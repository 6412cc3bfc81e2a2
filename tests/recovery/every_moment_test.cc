// A run on the real stand-ins, killed at every moment: at each safe point, before each system
// call of the platform layer, and (the whole process group) at random moments. After each kill
// the same command again must end complete: exit status 0, the starting directory byte for byte
// as after a run that nothing stopped, the new archive holding the same members byte for byte,
// nothing of the runs left behind, and the recovery's one line exactly when a record was left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include "roundtrip/host_archivers.h"
#include "support/call_trace.h"
#include "support/program_dirs.h"
#include "support/update_package.h"

namespace recovery {

using namespace update_package;
using roundtrip::ArchiveType;
namespace {

using testsupport::describe;

const fs::path PLAIN_BINARY = testsupport::codlgen_test_settings_binary();
const fs::path KILL_BINARY = CODLGEN_KILL_BINARY;
const fs::path RAISE_BINARY = CODLGEN_RAISE_BINARY;

const std::string RECOVERED = "Recovered the update package from an interrupted run\n";

// Every name a run makes in the starting directory for itself.
bool is_run_remains(const std::string& name) {
  return name.starts_with("$odl$.wrk") || name.starts_with(".codlgen-state") || name == "codlgen.rsp" ||
         name.starts_with(".standin-");
}

class EveryMoment : public UpdatePackageTest {
 protected:
  // The package of two changed members (with real deltas), an added, a kept and a removed one,
  // the old archive packed by the host's tool, the stand-ins along PATH and MENDO.EXE found there.
  void prepare(ArchiveType rd, ArchiveType wr) {
    testsupport::adopt_orphans();
    rd_ = rd;
    wr_ = wr;
    Package package = package_with_two_deltas();
    for (Member& file : package.start_files)
      for (const Member& old_member : package.old_members)
        if (old_member.name == file.name) file.content = real_delta(old_member.content, new_content(package, file.name));
    write_package(package, roundtrip::type_extension(rd), &old_archive_bytes(package.old_members));
    fs::remove(start() / "MENDO.EXE");
    fs::path standins = testsupport::searchable_program_dir(CODLGEN_STANDINS_DIR, temp_dir.path(), "standins");
    set_env("PATH", standins.string() + ":/usr/bin:/bin");
    pristine_ = snapshot(start());

    testsupport::RunResult complete = run(args(), PLAIN_BINARY);
    ASSERT_EQ(complete.exit_code, 0) << describe(complete);
    complete_console_ = console_text();
    complete_start_ = start_without_archive();
    complete_members_ = archive_members();
    ASSERT_EQ(complete_members_.size(), 5u);
  }

  // The old archive's directory relative to the starting directory: its path is then looked up
  // in directories that only the test changes, so every run makes the same system calls.
  std::vector<std::string> args() const {
    return {roundtrip::type_word(rd_), roundtrip::type_word(wr_), "../" + old_dir_name};
  }
  std::string archive_name() const { return "CODL2." + roundtrip::type_extension(wr_); }

  void restore_package() {
    fs::remove_all(start());
    fs::create_directories(start());
    for (const auto& [name, content] : pristine_) testsupport::write_file(start() / name, content);
  }

  // A run that ends when codlgen ends, whatever its children still do, and after which every
  // program it started has ended too.
  testsupport::RunResult run_to_its_end(const fs::path& program, const testsupport::RunOptions& options) {
    testsupport::RunResult result = testsupport::run_program(program, args(), options);
    testsupport::reap_orphans();
    return result;
  }
  testsupport::RunOptions options_for_a_killed_run() {
    testsupport::RunOptions options = run_options();
    options.stderr_file = root().parent_path() / "killed.err";
    return options;
  }

  // Whether the starting directory holds exactly what a complete run leaves.
  ::testing::AssertionResult complete_and_clean() {
    std::vector<std::string> remains;
    for (const auto& [name, content] : snapshot(start()))
      if (is_run_remains(name)) remains.push_back(name);
    if (!remains.empty()) return ::testing::AssertionFailure() << "left behind: " << remains.front();
    if (start_without_archive() != complete_start_)
      return ::testing::AssertionFailure() << "the starting directory differs from a complete run's";
    if (archive_members() != complete_members_)
      return ::testing::AssertionFailure() << "the new archive differs from a complete run's";
    return ::testing::AssertionSuccess();
  }

  // After a kill: the same command again, which must complete. recovery_line is what it must
  // print before the rest of a complete run's output: nothing, the line of a recovery, or, when
  // the killed run had packed, that line alone.
  void expect_same_command_completes(const std::string& label, const std::string& recovery_line, bool packed) {
    testsupport::RunResult again = run(args(), PLAIN_BINARY);
    EXPECT_EQ(again.exit_code, 0) << label << describe(again);
    EXPECT_EQ(error_lines(again), std::vector<std::string>{}) << label;
    std::string expected = packed ? recovery_line : recovery_line + complete_console_;
    EXPECT_EQ(console_text(), expected) << label;
    EXPECT_TRUE(complete_and_clean()) << label;
  }

  std::string finished_line() const {
    return "Finished the clean-up of an interrupted run; .\\" + archive_name() + " is complete\n";
  }

  // What the next run must say first, judged by the record a killed run left, if any.
  std::string line_for_what_was_left(bool& packed) {
    packed = false;
    bool recorded = false;
    for (const fs::path& record : {work_dir() / ".codlgen-state", start() / ".codlgen-state"}) {
      if (!fs::exists(record)) continue;
      recorded = true;
      packed = testsupport::read_file(record).find("\nstage packed\n") != std::string::npos;
    }
    return !recorded ? "" : packed ? finished_line() : RECOVERED;
  }

  ArchiveType rd_ = ArchiveType::arj;
  ArchiveType wr_ = ArchiveType::zip;

 private:
  static std::string new_content(const Package& package, const std::string& name) {
    for (const Member& member : package.new_members)
      if (member.name == name) return member.content;
    return "";
  }

  std::string real_delta(const std::string& from, const std::string& to) {
    fs::path dir = temp_dir.path() / "delta";
    fs::create_directories(dir);
    testsupport::write_file(dir / "old", from);
    testsupport::write_file(dir / "new", to);
    testsupport::RunOptions options;
    options.working_dir = dir;
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    testsupport::RunResult made = testsupport::run_program("/usr/bin/xdelta3", {"-e", "-f", "-s", "old", "new", "delta"}, options);
    EXPECT_EQ(made.exit_code, 0) << describe(made);
    return testsupport::read_file(dir / "delta");
  }

  const std::string& old_archive_bytes(const std::vector<Member>& members) {
    fs::path dir = temp_dir.path() / "old-edition";
    fs::create_directories(dir);
    std::vector<std::string> names;
    for (const Member& member : members) {
      testsupport::write_file(dir / member.name, member.content);
      names.push_back(member.name);
    }
    fs::path archive = temp_dir.path() / ("old." + roundtrip::type_extension(rd_));
    roundtrip::pack_with_host_tool(rd_, dir, names, archive);
    archive_bytes_ = testsupport::read_file(archive);
    return archive_bytes_;
  }

  Snapshot start_without_archive() {
    Snapshot entries = snapshot(start());
    entries.erase(archive_name());
    return entries;
  }

  Snapshot archive_members() {
    fs::path into = temp_dir.path() / "unpacked";
    fs::remove_all(into);
    fs::create_directories(into);
    if (!fs::exists(start() / archive_name())) return {};
    roundtrip::unpack_with_host_tool(wr_, start() / archive_name(), into);
    return snapshot(into);
  }

  Snapshot pristine_;
  std::string archive_bytes_;
  std::string complete_console_;
  Snapshot complete_start_;
  Snapshot complete_members_;
};

// Whether a call of the layer leaves the disk (or the lock, or a child) as it found it. A kill
// before the call after such a call leaves what a kill before the call itself leaves, since
// what the process alone held dies with it.
bool leaves_the_disk_alone(const std::string& op) {
  static const char* const observing[] = {"stat",    "lstat",     "fstatat", "fstat",    "access",
                                          "read",    "lseek",     "opendir", "fdopendir", "readdir",
                                          "closedir", "chdir",    "fcntl",   "dup2",     "sigaction",
                                          "signal",  "sigprocmask"};
  for (const char* name : observing)
    if (op == name) return true;
  return false;
}

// Before each system call of the layer in turn, from the first to the last of a complete run.
// A kill before call n + 1 of a call n that leaves the disk alone is the same as one before
// call n, so by default only the first call and each call after one that changes something are
// taken, and a few of the others drawn at random as a check of that; CODLGEN_KILL_EVERY_CALL=1
// takes every call.
TEST_F(EveryMoment, KilledBeforeEverySystemCall) {
  prepare(ArchiveType::arj, ArchiveType::zip);
  restore_package();
  const fs::path trace = temp_dir.path() / "calls.txt";
  set_env("CODLGEN_CALL_TRACE", trace.string());
  ASSERT_EQ(run(args(), KILL_BINARY).exit_code, 0);
  std::vector<testsupport::TracedCall> calls = testsupport::read_call_trace(trace);
  ASSERT_FALSE(calls.empty());
  // The first record is in place once it is renamed; the record says packed once its last
  // version is renamed over it.
  long first_record = testsupport::first_call(calls, "rename", ".codlgen-state");
  long packed_record = testsupport::last_call(calls, "rename", "$odl$.wrk/.codlgen-state");
  ASSERT_TRUE(first_record > 0 && packed_record > first_record);

  const char* every = std::getenv("CODLGEN_KILL_EVERY_CALL");
  bool every_call = every != nullptr && std::string(every) == "1";
  std::mt19937 random(std::random_device{}());
  std::bernoulli_distribution check_a_skipped_one(0.02);
  long taken = 0, total = static_cast<long>(calls.size());
  for (long n = 1; n <= total + 1; ++n) {
    bool distinct = n == 1 || n == total + 1 || !leaves_the_disk_alone(calls[n - 2].op);
    if (!every_call && !distinct && !check_a_skipped_one(random)) continue;
    if (n <= total) ++taken;
    std::string label = "killed before call " + describe_call(calls, n) + "\n";
    restore_package();
    fs::remove(trace);
    set_env("CODLGEN_KILL_AT_CALL", std::to_string(n));
    testsupport::RunResult killed = run_to_its_end(KILL_BINARY, options_for_a_killed_run());
    set_env("CODLGEN_KILL_AT_CALL", "");
    if (n == total + 1) {
      // Past the last call: the run completed.
      EXPECT_EQ(killed.exit_code, 0) << describe(killed);
      EXPECT_TRUE(complete_and_clean());
      break;
    }
    ASSERT_EQ(killed.signal, SIGKILL) << label << describe(killed);
    // The killed run made the same calls as the traced one, up to this one.
    std::vector<testsupport::TracedCall> made = testsupport::read_call_trace(trace);
    ASSERT_EQ(static_cast<long>(made.size()), n) << label;
    ASSERT_EQ(made.back().op + " " + made.back().path, calls[n - 1].op + " " + calls[n - 1].path) << label;
    bool recorded = n > first_record;
    bool packed = n > packed_record;
    std::string line = !recorded ? "" : packed ? finished_line() : RECOVERED;
    set_env("CODLGEN_CALL_TRACE", "");
    expect_same_command_completes(label, line, packed);
    set_env("CODLGEN_CALL_TRACE", trace.string());
    if (HasFailure()) break;
  }
  std::cout << "killed before " << taken << " of the " << total << " calls\n";
}

// At each point where the run acts on an interrupt, the process ends by SIGKILL instead.
TEST_F(EveryMoment, KilledAtEverySafePoint) {
  prepare(ArchiveType::zip, ArchiveType::arj);
  // Standard output is lost with its buffer, so the error stream and the remains tell how far
  // each killed run came.
  bool before_the_record = false, after_a_delta = false, after_the_deltas = false;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 500) << "the run never stops reaching safe points";
    std::string label = "killed at safe point " + std::to_string(n) + "\n";
    restore_package();
    set_env("CODLGEN_RAISE", std::to_string(SIGKILL) + ":" + std::to_string(n));
    testsupport::RunResult killed = run_to_its_end(RAISE_BINARY, options_for_a_killed_run());
    set_env("CODLGEN_RAISE", "");
    if (killed.exited()) {
      EXPECT_EQ(killed.exit_code, 0) << describe(killed);
      EXPECT_TRUE(complete_and_clean());
      break;
    }
    ASSERT_EQ(killed.signal, SIGKILL) << label << describe(killed);
    bool packed = false;
    std::string line = line_for_what_was_left(packed);
    before_the_record |= line.empty();
    after_a_delta |= killed.err.find("Applying deltas to: beta.txt") != std::string::npos;
    after_the_deltas |= killed.err.find("Applying deltas to: eps.txt") != std::string::npos;
    EXPECT_FALSE(packed) << label << "no safe point comes after the pack";
    expect_same_command_completes(label, line, packed);
    if (HasFailure()) break;
  }
  EXPECT_TRUE(before_the_record);
  EXPECT_TRUE(after_a_delta);
  EXPECT_TRUE(after_the_deltas);
}

// The whole process group (codlgen and the stand-in at work; the host tool ends with its
// stand-in) killed at moments drawn at random over the length of a complete run. The seed is
// printed, and CODLGEN_KILL_SEED replays it.
TEST_F(EveryMoment, TheProcessGroupKilledAtRandomMoments) {
  prepare(ArchiveType::lzh, ArchiveType::zip);
  // The length of a run: the middle one of three, since the machine may be busy.
  std::vector<long long> lengths;
  for (int run_number = 0; run_number < 3; ++run_number) {
    restore_package();
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run(args(), PLAIN_BINARY).exit_code, 0);
    lengths.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(lengths.begin(), lengths.end());
  long long run_ms = lengths[1];

  unsigned seed = std::random_device{}();
  if (const char* chosen = std::getenv("CODLGEN_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(chosen, nullptr, 10));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, static_cast<int>(run_ms + run_ms / 4));
  constexpr int KILLS = 24;
  int stopped = 0;
  for (int kill = 0; kill < KILLS; ++kill) {
    int after_ms = moment(random);
    std::string label = "seed " + std::to_string(seed) + ", group killed after " + std::to_string(after_ms) + " ms\n";
    restore_package();
    testsupport::RunOptions options = options_for_a_killed_run();
    options.kill_group_after_ms = after_ms;
    testsupport::RunResult killed = run_to_its_end(PLAIN_BINARY, options);
    if (killed.exited()) {
      EXPECT_EQ(killed.exit_code, 0) << label << describe(killed);
      EXPECT_TRUE(complete_and_clean()) << label;
      continue;
    }
    ASSERT_EQ(killed.signal, SIGKILL) << label << describe(killed);
    ++stopped;
    // Killed after everything was done: nothing is left to recover, and the run counts as
    // complete; the same command again would find the package used up, as after any complete run.
    if (complete_and_clean()) continue;
    bool packed = false;
    std::string line = line_for_what_was_left(packed);
    expect_same_command_completes(label, line, packed);
    if (HasFailure()) break;
  }
  std::cout << "seed " << seed << ": " << stopped << " of " << KILLS << " runs stopped by the kill\n";
  // Most moments fall within a run; a quarter is a bound that a busy machine keeps, too.
  EXPECT_GE(stopped, KILLS / 4) << "the moments missed the run";
}

}  // namespace
}  // namespace recovery
