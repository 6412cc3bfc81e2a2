// Every way a run can end badly once the first delta has been applied: a failure, a killed or
// failing child, an interrupt. Each must leave the starting directory exactly as it was (every
// delta back under its name, no rebuilt member, nothing added), so that the same package, once
// the cause is gone, rebuilds the new edition.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "hardening/hardening_fixture.h"

namespace hardening {
namespace {

using testsupport::describe;

const fs::path PLAIN_BINARY = testsupport::codlgen_test_settings_binary();
const fs::path FAULT_BINARY = CODLGEN_FAULT_BINARY;
const fs::path RAISE_BINARY = CODLGEN_RAISE_BINARY;

// The standard package with a third changed member, so that a failure can come on the second
// of three deltas.
Package three_deltas() {
  Package package = standard_package();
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

class KeptPackage : public HardeningTest {
 public:
  void install(const fs::path& program, const fs::path& dir, const std::string& name) {
    fs::remove(dir / name);
    fs::copy_file(program, dir / name);
    testsupport::make_executable(dir / name);
  }

  // A program that signals codlgen while codlgen waits for it, then does the fake tool's job.
  void signalling(const fs::path& dir, const std::string& name, int signal_number,
                  const std::string& only_on = "") {
    install(SIGNALLING_TOOL_BINARY, dir, name);
    set_env("HARDENING_FAKE_TOOL", FAKE_TOOL_BINARY);
    set_env("SIGNAL_PARENT", std::to_string(signal_number));
    set_env("SIGNAL_PARENT_ON", only_on);
  }

  void scripted(const fs::path& dir, const std::string& name, const std::string& script) {
    fs::remove(dir / name);
    testsupport::install_fake_program(dir, name);
    set_env(testsupport::fake_script_variable(name), script);
  }

  void rewrite_old_archive(const std::vector<Member>& members) {
    testsupport::write_file(old_archive(three_deltas(), "LZH"), fake_archive(members));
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
    testsupport::RunResult result = test.run_standard(RAISE_BINARY);
    bool first_checked = result.out.find(validation_line("Old", "alpha.txt", "validated")) != std::string::npos;
    bool last_checked = result.out.find(validation_line("Old", "zeta.txt", "validated")) != std::string::npos;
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

std::vector<BadEnd> bad_ends() {
  auto fake_programs_again = [](KeptPackage& t) { t.use_fake_programs(); };
  std::vector<BadEnd> ends = {
      {"ApplierFailsOnTheSecondOfThree",
       [](KeptPackage& t) { t.set_env("FAKE_APPLIER_FAILS_ON", "eps.txt"); },
       [](KeptPackage& t) { t.forget_env("FAKE_APPLIER_FAILS_ON"); },
       "Error: MENDO(..\\eps.txt) failed"},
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
       [](KeptPackage& t) { t.scripted(t.bin(), "PKZIP.EXE", "create {/2} partial;exit 1"); },
       fake_programs_again, "Error: PKZIP.EXE failed"},
      {"PackKilled",
       [](KeptPackage& t) { t.scripted(t.bin(), "PKZIP.EXE", "create {/2} partial;signal 9"); },
       fake_programs_again, "Error: PKZIP.EXE failed"},
      {"ResponseFileUnwritable",
       [](KeptPackage& t) { t.set_env("CODLGEN_FAULT", "write:1:" + std::to_string(ENOSPC)); },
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
  return ends;
}

TEST_F(KeptPackage, EveryBadEndAfterTheFirstDeltaLeavesThePackageAsItWas) {
  // Found first: the search starts roots of its own.
  validation_point(*this);
  int row = 0;
  for (const BadEnd& end : bad_ends()) {
    SCOPED_TRACE(end.name);
    // Short names: the fakes' directory must fit codlgen's PATH candidates.
    fresh_root("r" + std::to_string(row++));
    write_package(three_deltas());
    end.arrange(*this);
    Snapshot start_before = snapshot(start());
    Snapshot old_before = snapshot(old_dir());

    testsupport::RunResult failed = run_standard(end.program);
    if (end.signal != 0) {
      EXPECT_EQ(failed.signal, end.signal) << describe(failed);
    } else {
      EXPECT_EQ(failed.exit_code, 255) << describe(failed);
    }
    EXPECT_EQ(last_error_line(failed), end.last_error) << describe(failed);
    // The first delta was applied before the end came.
    EXPECT_NE(failed.err.find("Applying deltas to: beta.txt"), std::string::npos) << describe(failed);
    EXPECT_EQ(failed.err.find("Can't put back"), std::string::npos) << describe(failed);
    EXPECT_EQ(changed_entries(start_before, snapshot(start())), std::vector<std::string>{});
    EXPECT_EQ(snapshot(old_dir()), old_before);

    end.cure(*this);
    set_env("CODLGEN_RAISE", "");
    set_env("SIGNAL_PARENT", "");
    testsupport::RunResult again = run_standard(PLAIN_BINARY);
    EXPECT_EQ(again.exit_code, 0) << describe(again);
    for (const Member& member : three_deltas().new_members)
      EXPECT_EQ(testsupport::read_file(start() / member.name), member.content) << member.name;
    EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
    EXPECT_FALSE(fs::exists(work_dir()));
  }
}

}  // namespace
}  // namespace hardening
