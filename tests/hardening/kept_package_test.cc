// Every way a run can end badly once the first delta has been applied: a failure, a killed or
// failing child, an interrupt. Each must leave the starting directory exactly as it was (every
// delta back under its name, no rebuilt member, nothing added), so that the same package, once
// the cause is gone, rebuilds the new edition.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using testsupport::describe;

const fs::path PLAIN_BINARY = testsupport::codlgen_test_settings_binary();
const fs::path FAULT_BINARY = CODLGEN_FAULT_BINARY;
const fs::path RAISE_BINARY = CODLGEN_RAISE_BINARY;

// The standard package with a third changed member, so that a failure can come on the second
// of three deltas.
Package three_deltas() {
  Package package = package_with_two_deltas();
  package.ndx_lines.insert(package.ndx_lines.begin() + 6, "* zeta.txt     changed");
  package.old_members.push_back({"zeta.txt", "zeta, first edition\n"});
  package.new_members.push_back({"zeta.txt", "zeta, second edition\n"});
  package.start_files.push_back({"zeta.txt", fake_delta("zeta, second edition\n")});
  return package;
}

std::string validation_line(const char* side, const std::string& member, const char* outcome) {
  std::string name = member;
  name.resize(13, ' ');
  return std::string(side) + ": " + name + " " + outcome;
}

class KeptPackage : public UpdatePackageTest {
 public:
  void install(const fs::path& program, const fs::path& dir, const std::string& name) {
    fs::remove(dir / name);
    fs::copy_file(program, dir / name);
    testsupport::make_executable(dir / name);
  }

  // A program that signals codlgen while codlgen waits for it, then does the fake tool's job.
  void signalling(const fs::path& dir, const std::string& name, int signal_number,
                  const std::string& only_on = "") {
    signalling(dir, name, std::vector<int>{signal_number}, only_on);
  }
  // The same with several signals, each sent once codlgen has taken the one before.
  void signalling(const fs::path& dir, const std::string& name, const std::vector<int>& signal_numbers,
                  const std::string& only_on = "") {
    install(SIGNALLING_TOOL_BINARY, dir, name);
    set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
    std::string list;
    for (int number : signal_numbers) list += (list.empty() ? "" : ",") + std::to_string(number);
    set_env("SIGNAL_PARENT", list);
    set_env("SIGNAL_PARENT_ON", only_on);
  }

  void rewrite_old_archive(const std::vector<Member>& members) {
    testsupport::write_file(old_archive("LZH"), fake_archive(members));
  }

  void forget_env(const char* name) { set_env(name, ""); }
};

// The point at which an interrupt comes during the checks of the members: the first at which a
// run raising SIGINT there shows some, but not all, old members validated.
int validation_point(KeptPackage& test) {
  static int found = 0;
  if (found != 0) return found;
  for (int nth = 1; nth < 200; ++nth) {
    test.fresh_root("p" + std::to_string(nth));
    test.write_package(three_deltas());
    test.set_env("CODLGEN_RAISE", "2:" + std::to_string(nth));
    testsupport::RunResult result = test.run_standard("lzh", "zip", RAISE_BINARY);
    bool first_checked = test.console_text().find(validation_line("Old", "alpha.txt", "validated")) != std::string::npos;
    bool last_checked = test.console_text().find(validation_line("Old", "zeta.txt", "validated")) != std::string::npos;
    if (result.signal == SIGINT && first_checked && !last_checked) return found = nth;
  }
  ADD_FAILURE() << "no interrupt point lies between the checks of the old members";
  return 1;
}

struct BadEnd {
  std::string name;
  std::function<void(KeptPackage&)> arrange;  // after the package is written
  std::function<void(KeptPackage&)> cure;     // takes the cause away again
  std::string last_error;
  int signal = 0;  // the signal that ends the run; 0: it exits with code 255
  fs::path program = PLAIN_BINARY;
};

// Fault plans counted from the first run of the delta applier on, past the renames of the run's
// state record before it.
const std::string kCountFromTheFirstDelta = "@MENDO.EXE";

std::vector<BadEnd> bad_ends() {
  auto fake_programs_again = [](KeptPackage& t) { t.use_fake_programs(); };
  std::vector<BadEnd> ends = {
      {"ApplierFailsOnTheSecondOfThree",
       [](KeptPackage& t) { t.set_env("FAKE_APPLIER_FAILS_ON", "eps.txt"); },
       [](KeptPackage& t) { t.forget_env("FAKE_APPLIER_FAILS_ON"); },
       "Error: MENDO(..\\eps.txt) failed"},
      {"ApplierFailsWhereTheFileSystemHasNoLinks",
       [](KeptPackage& t) {
         // The first delta is kept as a copy; the second fails.
         t.set_env("CODLGEN_FAULT", "link:1:" + std::to_string(EPERM));
         t.set_env("FAKE_APPLIER_FAILS_ON", "eps.txt");
       },
       [](KeptPackage& t) { t.forget_env("FAKE_APPLIER_FAILS_ON"); },
       "Error: MENDO(..\\eps.txt) failed", 0, FAULT_BINARY},
      // Two failures in one run: the link fails, and then so does the rename of the copy made
      // instead. What the copy left goes, with the working directory.
      {"CopyOfADeltaCannotBeKept",
       [](KeptPackage& t) {
         t.set_env("CODLGEN_FAULT", "link:2:" + std::to_string(EPERM) + ",rename:2:" + std::to_string(EIO) +
                                        kCountFromTheFirstDelta);
       },
       [](KeptPackage&) {}, "Error: rename($$$.$$$, ..\\eps.txt) failed", 0, FAULT_BINARY},
      // The first delta is kept as a copy and its member put in its place; the next member's
      // move fails, and the copy goes back.
      {"MoveFailsAfterAMemberWhoseDeltaIsACopy",
       [](KeptPackage& t) {
         t.set_env("CODLGEN_FAULT", "link:1:" + std::to_string(EPERM) + ",rename:3:" + std::to_string(EIO) +
                                        kCountFromTheFirstDelta);
       },
       [](KeptPackage&) {}, "Error: rename($$$.$$$, ..\\eps.txt) failed", 0, FAULT_BINARY},
      {"DamagedOldMember",
       [](KeptPackage& t) {
         std::vector<Member> members = three_deltas().old_members;
         members[1].content = "beta, first edition, damaged\n";
         t.rewrite_old_archive(members);
       },
       [](KeptPackage& t) { t.rewrite_old_archive(three_deltas().old_members); },
       "Error: " + validation_line("Old", "beta.txt", "failed validation")},
      {"DamagedNewMember",
       [](KeptPackage& t) { testsupport::write_file(t.start() / "eps.txt", fake_delta("eps, garbled\n")); },
       [](KeptPackage& t) { testsupport::write_file(t.start() / "eps.txt", fake_delta("eps, second edition\n")); },
       "Error: " + validation_line("New", "eps.txt", "failed validation")},
      {"NewArchiveExists",
       [](KeptPackage& t) { testsupport::write_file(t.start() / "CODL2.ZIP", "an older build\n"); },
       [](KeptPackage& t) { fs::remove(t.start() / "CODL2.ZIP"); },
       "Error: .\\CODL2.ZIP already exists, aborting"},
      {"PackFails",
       [](KeptPackage& t) { t.script_program(t.bin(), "PKZIP.EXE", "create {/2} partial;exit 1"); },
       fake_programs_again, "Error: PKZIP.EXE failed"},
      {"PackKilled",
       [](KeptPackage& t) { t.script_program(t.bin(), "PKZIP.EXE", "create {/2} partial;signal 9"); },
       fake_programs_again, "Error: PKZIP.EXE failed"},
      {"ResponseFileUnwritable",
       [](KeptPackage& t) { t.set_env("CODLGEN_FAULT", "write:1:" + std::to_string(ENOSPC) + "@codlgen.rsp"); },
       [](KeptPackage&) {}, "Error: Can't write file codlgen.rsp", 0, FAULT_BINARY},
      {"ResponseFileCannotBeOpened",
       [](KeptPackage& t) { fs::create_directory(t.start() / "codlgen.rsp"); },
       [](KeptPackage& t) { fs::remove(t.start() / "codlgen.rsp"); },
       "Error: Can't open file codlgen.rsp"},
  };
  struct Interrupt {
    const char* name;
    int number;
  };
  for (Interrupt interrupt : {Interrupt{"Sigint", SIGINT}, Interrupt{"Sigterm", SIGTERM}}) {
    int number = interrupt.number;
    std::string name = interrupt.name;
    ends.push_back({name + "BetweenTwoDeltas",
                    [number](KeptPackage& t) { t.signalling(t.start(), "MENDO.EXE", number, "eps.txt"); },
                    fake_programs_again, "Error: interrupted", number});
    ends.push_back({name + "DuringValidation",
                    [number](KeptPackage& t) {
                      t.set_env("CODLGEN_RAISE", std::to_string(number) + ":" + std::to_string(validation_point(t)));
                    },
                    [](KeptPackage&) {}, "Error: interrupted", number, RAISE_BINARY});
    ends.push_back({name + "DuringThePack",
                    [number](KeptPackage& t) { t.signalling(t.bin(), "PKZIP.EXE", number); },
                    fake_programs_again, "Error: interrupted", number});
  }
  ends.push_back({"SighupBetweenTwoDeltas",
                  [](KeptPackage& t) { t.signalling(t.start(), "MENDO.EXE", SIGHUP, "zeta.txt"); },
                  fake_programs_again, "Error: interrupted", SIGHUP});
  // The first interrupt decides how the run ends; a second one changes nothing.
  ends.push_back({"SigintThenSigtermBetweenTwoDeltas",
                  [](KeptPackage& t) { t.signalling(t.start(), "MENDO.EXE", {SIGINT, SIGTERM}, "eps.txt"); },
                  fake_programs_again, "Error: interrupted", SIGINT});
  ends.push_back({"SigtermThenSigintDuringThePack",
                  [](KeptPackage& t) { t.signalling(t.bin(), "PKZIP.EXE", {SIGTERM, SIGINT}); },
                  fake_programs_again, "Error: interrupted", SIGTERM});
  // Ctrl-\ ends the run as SIGTERM does (it used to kill it as SIGKILL would, the package left
  // half used), and by the same signal, without a core dump in the starting directory.
  ends.push_back({"SigquitBetweenTwoDeltas",
                  [](KeptPackage& t) { t.signalling(t.start(), "MENDO.EXE", SIGQUIT, "eps.txt"); },
                  fake_programs_again, "Error: interrupted", SIGQUIT});
  ends.push_back({"SigquitDuringThePack", [](KeptPackage& t) { t.signalling(t.bin(), "PKZIP.EXE", SIGQUIT); },
                  fake_programs_again, "Error: interrupted", SIGQUIT});
  return ends;
}

TEST_F(KeptPackage, EveryBadEndAfterTheFirstDeltaLeavesThePackageAsItWas) {
  // Found first: the search starts roots of its own.
  validation_point(*this);
  // Core dumps allowed as far as this process may allow them: one would show as a new file.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  rlimit as_far_as_allowed{core.rlim_max, core.rlim_max};
  setrlimit(RLIMIT_CORE, &as_far_as_allowed);
  int row = 0;
  for (const BadEnd& end : bad_ends()) {
    SCOPED_TRACE(end.name);
    // Short names: the fakes' directory must fit codlgen's PATH candidates.
    fresh_root("r" + std::to_string(row++));
    write_package(three_deltas());
    end.arrange(*this);
    Snapshot start_before = snapshot(start());
    Snapshot old_before = snapshot(old_dir());

    testsupport::RunResult failed = run_standard("lzh", "zip", end.program);
    if (end.signal != 0) {
      EXPECT_EQ(failed.signal, end.signal) << describe(failed);
    } else {
      EXPECT_EQ(failed.exit_code, 255) << describe(failed);
    }
    EXPECT_EQ(last_error_line(failed), end.last_error) << describe(failed);
    if (end.program == FAULT_BINARY) {
      EXPECT_NE(failed.err.find("[fault-probe] reached"), std::string::npos) << describe(failed);
    }
    // The first delta was applied before the end came.
    EXPECT_NE(failed.err.find("Applying deltas to: beta.txt"), std::string::npos) << describe(failed);
    EXPECT_EQ(failed.err.find("Can't put back"), std::string::npos) << describe(failed);
    EXPECT_EQ(changed_entries(start_before, snapshot(start())), std::vector<std::string>{});
    EXPECT_EQ(snapshot(old_dir()), old_before);

    end.cure(*this);
    set_env("CODLGEN_RAISE", "");
    set_env("SIGNAL_PARENT", "");
    testsupport::RunResult again = run_standard("lzh", "zip", PLAIN_BINARY);
    EXPECT_EQ(again.exit_code, 0) << describe(again);
    for (const Member& member : three_deltas().new_members)
      EXPECT_EQ(testsupport::read_file(start() / member.name), member.content) << member.name;
    EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
    EXPECT_FALSE(fs::exists(work_dir()));
  }
  setrlimit(RLIMIT_CORE, &core);
}

// An interrupt at each point where the run acts on one, from the first to the last: each run
// ends by the signal after its message, with the starting directory as it was.
TEST_F(KeptPackage, EveryInterruptPointLeavesThePackageAsItWas) {
  bool after_a_delta = false, during_the_checks = false;
  for (int nth = 1;; ++nth) {
    ASSERT_LT(nth, 300) << "the run never stops reaching interrupt points";
    SCOPED_TRACE("interrupt point " + std::to_string(nth));
    fresh_root("i" + std::to_string(nth));
    write_package(three_deltas());
    Snapshot before = snapshot(start());
    set_env("CODLGEN_RAISE", std::to_string(SIGINT) + ":" + std::to_string(nth));
    testsupport::RunResult result = run_standard("lzh", "zip", RAISE_BINARY);
    if (result.exited()) {
      // Past the last point: the run completed.
      EXPECT_EQ(result.exit_code, 0) << describe(result);
      EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
      break;
    }
    after_a_delta |= result.err.find("Applying deltas to: beta.txt") != std::string::npos;
    during_the_checks |= console_text().find("Old: ") != std::string::npos;
    EXPECT_EQ(result.signal, SIGINT) << describe(result);
    EXPECT_EQ(error_lines(result), std::vector<std::string>{"Error: interrupted"}) << describe(result);
    EXPECT_EQ(changed_entries(before, snapshot(start())), std::vector<std::string>{});
  }
  EXPECT_TRUE(after_a_delta);
  EXPECT_TRUE(during_the_checks);
}

// A signal that codlgen was started with ignored (nohup, a job started in the background) stays
// ignored, for codlgen and for every child it starts: sent by every child, each delta's and the
// pack's, it leaves the run to complete.
TEST_F(KeptPackage, ASignalIgnoredAtStartLeavesTheRunToComplete) {
  for (int signal_number : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal_number));
    fresh_root(std::string("n") + std::to_string(signal_number));
    write_package(three_deltas());
    ignore_at_start({signal_number});
    signalling(start(), "MENDO.EXE", signal_number);
    install(SIGNALLING_TOOL_BINARY, bin(), "PKZIP.EXE");
    const fs::path record = root() / "disposition.txt";
    set_env("RECORD_DISPOSITION", record.string());
    set_env("RECORD_DISPOSITION_OF", std::to_string(signal_number));

    testsupport::RunResult result = run_standard();

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    // Three appliers and the packer.
    EXPECT_EQ(lines_of(testsupport::read_file(record)), std::vector<std::string>(4, "ignored"));
    for (const Member& member : three_deltas().new_members)
      EXPECT_EQ(testsupport::read_file(start() / member.name), member.content) << member.name;
    EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
    EXPECT_FALSE(fs::exists(work_dir()));
  }
}

// A delta that cannot be put back (here its member's name was taken by a directory while the
// pack ran) is named on the error stream and stays where it was kept; the others go back. The
// run's state record stays with it, so that once the directory is gone the same command puts it
// back and completes.
TEST_F(KeptPackage, ADeltaThatCannotBePutBackIsNamedAndKept) {
  write_package(three_deltas());
  script_program(bin(), "PKZIP.EXE", "delete eps.txt;mkdir eps.txt;create eps.txt/inside x;exit 1");
  testsupport::RunResult failed = run_standard();
  EXPECT_EQ(failed.exit_code, 255) << describe(failed);
  EXPECT_EQ(error_lines(failed),
            (std::vector<std::string>{"Error: PKZIP.EXE failed",
                                      "Can't put back eps.txt: its delta file is kept as $odl$.wrk\\.deltas\\eps.txt"}))
      << describe(failed);
  EXPECT_EQ(testsupport::read_file(work_dir() / ".deltas" / "eps.txt"), fake_delta("eps, second edition\n"));
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), fake_delta("beta, second edition\n"));
  EXPECT_EQ(testsupport::read_file(start() / "zeta.txt"), fake_delta("zeta, second edition\n"));
  // Only the kept delta and the record hold the working directory now; the old members are gone.
  EXPECT_EQ(testsupport::list_directory(work_dir()), (std::vector<std::string>{".codlgen-state", ".deltas"}));
  EXPECT_EQ(testsupport::list_directory(work_dir() / ".deltas"), std::vector<std::string>{"eps.txt"});

  // While the directory is in the way, the next run says so again and changes nothing.
  use_fake_programs();
  Snapshot stuck = snapshot(start());
  testsupport::RunResult again = run_standard();
  EXPECT_EQ(again.exit_code, 255) << describe(again);
  EXPECT_EQ(error_lines(again),
            (std::vector<std::string>{"Can't put back eps.txt: its delta file is kept as $odl$.wrk\\.deltas\\eps.txt",
                                      "Error: Unable to create working directory"}))
      << describe(again);
  EXPECT_EQ(changed_entries(stuck, snapshot(start())), std::vector<std::string>{});

  fs::remove_all(start() / "eps.txt");
  testsupport::RunResult mended = run_standard();
  EXPECT_EQ(mended.exit_code, 0) << describe(mended);
  EXPECT_EQ(lines_of(console_text()).front(), "Recovered the update package from an interrupted run");
  for (const Member& member : three_deltas().new_members)
    EXPECT_EQ(testsupport::read_file(start() / member.name), member.content) << member.name;
  EXPECT_FALSE(fs::exists(work_dir()));
}

// Progress output into a pipe that its reader has closed (codlgen ... | head -n 3) fails
// quietly: the rebuild completes and leaves nothing behind. The unpacker waits until the reader
// is gone, so every later line meets the closed pipe.
TEST_F(KeptPackage, OutputIntoAClosedPipeDoesNotStopTheRun) {
  write_package(three_deltas());
  const fs::path reader_gone = root() / "reader.gone";
  for (const char* name : {"LHA.EXE", "PKZIP.EXE"}) install(SIGNALLING_TOOL_BINARY, bin(), name);
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("WAIT_FOR_FILE", reader_gone.string());
  // The archivers say nothing on standard output, as the real ones run by the stand-ins.
  set_env("QUIET", "1");
  Snapshot before = snapshot(start());

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::vector<std::string> words = {PLAIN_BINARY.string(), "lzh", "zip", old_dir().string()};
  std::vector<std::string> env_entries;
  for (const auto& [name, value] : environment()) env_entries.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : env_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string start_dir = start().string();
  const std::string err_file = (root() / "err.txt").string();

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();
    dup2(pipe_ends[1], STDOUT_FILENO);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (chdir(start_dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  // What head -n 3 does: read three lines, then go away.
  std::string seen;
  int lines = 0;
  while (lines < 3) {
    pollfd ready{pipe_ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 30000), 1) << "codlgen printed only: " << seen;
    char byte;
    if (read(pipe_ends[0], &byte, 1) != 1) break;
    seen += byte;
    if (byte == '\n') ++lines;
  }
  close(pipe_ends[0]);
  testsupport::write_file(reader_gone, "");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  EXPECT_EQ(lines, 3) << seen;
  std::string err_text = testsupport::read_file(err_file);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << err_text;
  EXPECT_EQ(WEXITSTATUS(status), 0) << err_text;
  std::vector<std::string> changes = changed_entries(before, snapshot(start()));
  EXPECT_EQ(changes, (std::vector<std::string>{"beta.txt", "eps.txt", "zeta.txt", "CODL2.ZIP"}));
  EXPECT_FALSE(fs::exists(work_dir()));
  EXPECT_FALSE(fs::exists(start() / "codlgen.rsp"));
}

// codlgen ignores SIGPIPE for itself only: every child starts with the disposition codlgen was
// started with, since an ignored one would survive exec.
TEST_F(KeptPackage, ChildrenGetTheBrokenPipeSignalAsCodlgenGotIt) {
  write_package(three_deltas());
  const fs::path record = root() / "sigpipe.txt";
  for (const char* name : {"LHA.EXE", "PKZIP.EXE"}) install(SIGNALLING_TOOL_BINARY, bin(), name);
  install(SIGNALLING_TOOL_BINARY, start(), "MENDO.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("RECORD_SIGPIPE", record.string());
  testsupport::RunResult result = run_standard();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  // The unpacker, three appliers and the packer.
  EXPECT_EQ(lines_of(testsupport::read_file(record)), std::vector<std::string>(5, "default"));
}

}  // namespace
}  // namespace hardening
