// Old archives, deltas and members that are hostile or damaged, end to end; the archive cases run
// the real stand-ins, which must refuse what could land outside the working directory.
#include <gtest/gtest.h>

#include "crafted_archives.h"
#include "support/archiver_rows.h"
#include "support/update_package.h"
#include "standins/archive_bytes.h"

namespace hardening {

using namespace update_package;
namespace {

using standin_tests::CraftedKind;
using standin_tests::CraftedMember;
using testsupport::describe;

std::vector<CraftedMember> crafted(const std::vector<Member>& members) {
  std::vector<CraftedMember> result;
  for (const Member& member : members) result.push_back({member.name, member.content});
  return result;
}

class HostileArchive : public UpdatePackageTest {
 protected:
  fs::path outside() const { return root() / "outside"; }

  testsupport::RunResult run_type(const std::string& type) {
    return run({type, "zip", old_dir().string()});
  }
};

TEST_F(HostileArchive, TheStandInsRebuildAnHonestArchive) {
  for (const ArchiveKind& kind : archive_kinds()) {
    SCOPED_TRACE(kind.type);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    Package package = package_with_two_deltas();
    // The stand-in applier wants real deltas: here both changed members come whole as added
    // ones, which keeps the archive's part of the run the point.
    package.ndx_lines = {"* codlings.ndx", "  alpha.txt    kept", "+ delta.txt    added"};
    package.new_members = {{"delta.txt", "delta, added\n"}};
    package.start_files = {{"delta.txt", "delta, added\n"}};
    std::string archive = kind.craft(crafted(package.old_members));
    write_package(package, kind.type, &archive);
    testsupport::RunResult result = run_type(kind.type);
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_TRUE(fs::exists(start() / "CODL2.ZIP"));
  }
}

TEST_F(HostileArchive, MembersThatCouldLandOutsideAreRefused) {
  for (const ArchiveKind& kind : archive_kinds()) {
    fresh_root("case");
    fs::create_directories(outside());
    const std::string target = (outside() / "x").string();
    const std::vector<std::pair<const char*, std::vector<CraftedMember>>> cases = {
        {"parent step", {{"alpha.txt", "a"}, {"../x", "evil"}}},
        {"parent step with backslashes", {{"..\\..\\x", "evil"}}},
        {"absolute", {{"alpha.txt", "a"}, {target, "evil"}}},
        {"symbolic link", {{"beta.txt", target, CraftedKind::link}, {"alpha.txt", "a"}}},
        {"names that differ only in case", {{"alpha.txt", "one"}, {"ALPHA.TXT", "two"}}},
    };
    for (const auto& [label, members] : cases) {
      SCOPED_TRACE(kind.type + " " + label);
      fresh_root("case");
      use_standins(CODLGEN_STANDINS_DIR);
      fs::create_directories(outside());
      std::string archive = kind.craft(members);
      write_package(package_with_two_deltas(), kind.type, &archive);
      Snapshot before = snapshot(root());
      testsupport::RunResult result = run_type(kind.type);
      EXPECT_EQ(result.exit_code, 255) << describe(result);
      EXPECT_EQ(last_error_line(result), "Error: " + kind.unpacker + " failed") << describe(result);
      EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(target));
      EXPECT_FALSE(fs::exists(root() / "x"));
      EXPECT_FALSE(fs::exists(start() / "x"));
    }
  }
}

// Before the mend PKUNZIP.EXE succeeded on an empty ZIP without running unzip, and the run failed
// later on its first delta, as if the applier were at fault.
TEST_F(HostileArchive, AnOldArchiveWithoutMembersFailsItsUnpacker) {
  for (const ArchiveKind& kind : archive_kinds()) {
    SCOPED_TRACE(kind.type);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    std::string archive = kind.craft({});
    write_package(package_with_two_deltas(), kind.type, &archive);
    Snapshot before = snapshot(root());
    testsupport::RunResult result = run_type(kind.type);
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    std::vector<std::string> errors = error_lines(result);
    ASSERT_GE(errors.size(), 2u) << describe(result);
    EXPECT_EQ(errors.back(), "Error: " + kind.unpacker + " failed") << describe(result);
    const std::string said = errors[errors.size() - 2], refusal = kind.unpacker + ": refusing archive: ";
    EXPECT_EQ(said.rfind(refusal, 0), 0u) << said;
    EXPECT_NE(said.find("CODL1." + kind.type + " holds no members"), std::string::npos) << said;
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
}

TEST_F(HostileArchive, AnOldArchiveThatIsADirectoryFailsTheUnpacker) {
  for (bool standins : {false, true}) {
    SCOPED_TRACE(standins ? "stand-ins" : "fakes");
    fresh_root("case");
    if (standins) use_standins(CODLGEN_STANDINS_DIR);
    write_package(package_with_two_deltas());
    fs::remove(old_archive("LZH"));
    fs::create_directories(old_archive("LZH") / "inside");
    Snapshot before = snapshot(root());
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), "Error: LHA.EXE failed") << describe(result);
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
}

// Real VCDIFF deltas through the stand-in applier. A delta made for the member must rebuild it; a
// damaged one, or one made from another member's old version, must fail, and the delta file it
// came in must still be there afterwards.
class HostileDelta : public HostileArchive {
 protected:
  std::string vcdiff(const std::string& old_content, const std::string& new_content) {
    testsupport::TempDir scratch;
    testsupport::write_file(scratch / "old", old_content);
    testsupport::write_file(scratch / "new", new_content);
    testsupport::RunOptions options;
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    testsupport::RunResult made = testsupport::run_program(
        "/usr/bin/xdelta3", {"-e", "-f", "-s", (scratch / "old").string(), (scratch / "new").string(),
                             (scratch / "delta").string()},
        options);
    EXPECT_EQ(made.exit_code, 0) << describe(made);
    return testsupport::read_file(scratch / "delta");
  }

  // The standard package with real deltas for beta.txt and eps.txt. beta.txt is long enough for
  // its delta to copy from the old version rather than carry the new one whole.
  Package real_package(const std::string& beta_delta) {
    Package package = package_with_two_deltas();
    package.old_members[1].content = beta_old;
    package.new_members[0].content = beta_new;
    const std::string& eps_old = package.old_members[2].content;
    package.start_files = {{"beta.txt", beta_delta},
                           {"delta.txt", "delta, added\n"},
                           {"eps.txt", vcdiff(eps_old, package.new_members[2].content)}};
    return package;
  }

  static std::string numbered_lines(const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += word + " line " + std::to_string(i * 7919 % 10007) + "\n";
    return text;
  }

  const std::string beta_old = numbered_lines("beta", 2000);
  const std::string beta_new = numbered_lines("beta", 1000) + "changed\n" + numbered_lines("beta", 2000);
};

TEST_F(HostileDelta, DamagedOrMisdirectedDeltasFailAndStay) {
  std::string good = vcdiff(beta_old, beta_new);
  std::string truncated = good.substr(0, good.size() / 2);
  std::string flipped = good;
  flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x55);
  std::string other_source = vcdiff(numbered_lines("gamma", 2000) + numbered_lines("beta", 1000), beta_new);
  struct Case {
    const char* label;
    std::string delta;
    std::string said;  // the applier's own line, before codlgen's
  };
  for (const Case& c : std::vector<Case>{
           {"truncated", truncated, "MENDO.EXE: the delta beta.txt is cut short or damaged"},
           {"a byte flipped", flipped, "MENDO.EXE: the delta beta.txt is cut short or damaged"},
           // The other source is longer than the old beta.txt.
           {"made from another source", other_source,
            "MENDO.EXE: the old beta.txt is not the file this delta was made from"},
           {"not a delta at all", "plain text\n",
            "MENDO.EXE: beta.txt is not a delta file (was the update package unpacked afresh?)"}}) {
    SCOPED_TRACE(c.label);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    Package package = real_package(c.delta);
    std::string archive = standin_tests::lzh_bytes(crafted(package.old_members));
    write_package(package, "LZH", &archive);
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    std::vector<std::string> errors = error_lines(result);
    ASSERT_GE(errors.size(), 2u) << describe(result);
    EXPECT_EQ(errors.back(), "Error: MENDO(..\\beta.txt) failed") << describe(result);
    EXPECT_EQ(errors[errors.size() - 2], c.said) << describe(result);
    EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), c.delta);
    EXPECT_FALSE(fs::exists(work_dir()));
  }
}

TEST_F(HostileDelta, AGoodDeltaRebuildsItsMember) {
  use_standins(CODLGEN_STANDINS_DIR);
  Package package = real_package(vcdiff(beta_old, beta_new));
  std::string archive = standin_tests::lzh_bytes(crafted(package.old_members));
  write_package(package, "LZH", &archive);
  testsupport::RunResult result = run_standard();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), beta_new);
  EXPECT_EQ(testsupport::read_file(start() / "eps.txt"), "eps, second edition\n");
}

// A member of 100 MiB is digested over every byte: intact it passes, with its last byte changed
// it fails, although the length is the same.
TEST_F(HostileArchive, AHundredMebibyteMemberIsCheckedToItsLastByte) {
  std::string big(100u << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged tail" : "intact");
    fresh_root("case");
    Package package = package_with_two_deltas();
    package.ndx_lines.push_back("+ big.dat      added");
    package.new_members.push_back({"big.dat", big});
    std::string delivered = big;
    if (damaged) delivered.back() = '#';
    package.start_files.push_back({"big.dat", delivered});
    write_package(package);
    testsupport::RunResult result = run_standard();
    if (damaged) {
      EXPECT_EQ(result.exit_code, 255) << describe(result);
      EXPECT_EQ(last_error_line(result), "Error: New: big.dat       failed validation");
    } else {
      EXPECT_EQ(result.exit_code, 0) << describe(result);
    }
    EXPECT_EQ(fs::file_size(start() / "big.dat"), big.size());
  }
}

// A hidden member is extracted like any other, but the exit handler leaves hidden files alone, so
// the working directory outlives the run and stops the next one until the user removes it.
TEST_F(HostileArchive, AHiddenMemberKeepsTheWorkingDirectoryAfterACompleteRun) {
  Package package = package_with_two_deltas();
  std::vector<Member> in_archive = package.old_members;
  in_archive.push_back({".hidden", "dot file\n"});
  std::string archive = fake_archive(in_archive);
  write_package(package, "LZH", &archive);
  testsupport::RunResult result = run_standard();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(testsupport::list_directory(work_dir()), std::vector<std::string>{".hidden"});
  testsupport::RunResult next = run_standard();
  EXPECT_EQ(error_lines(next), std::vector<std::string>{"Error: Unable to create working directory"});
}

// Archive content is never run. The old archive holds an executable MENDO.EXE (and the working
// directory is current while the deltas are applied); the starting directory holds none, and
// PATH begins with "." and an empty element. The applier must come from the PATH directory.
TEST_F(HostileArchive, AnApplierPlantedInTheArchiveIsNeverRun) {
  Package package = package_with_two_deltas();
  std::vector<Member> in_archive = package.old_members;
  in_archive.push_back({"MENDO.EXE", testsupport::read_file(FAKE_PROGRAM_BINARY_FOR_PLANTING)});
  std::string archive = fake_archive(in_archive);
  write_package(package, "LZH", &archive);
  fs::remove(start() / "MENDO.EXE");
  fs::remove(bin() / "LHA.EXE");
  fs::copy_file(EXECUTABLE_UNPACKER_BINARY, bin() / "LHA.EXE");
  fs::copy_file(fake_tool_binary(), bin() / "MENDO.EXE");
  set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
  set_env("FAKE_SCRIPT", "create ../PLANTED ran\nexit 0");
  set_env("PATH", ".::" + bin().string());
  testsupport::RunResult result = run_standard();
  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_FALSE(fs::exists(start() / "PLANTED"));
  EXPECT_EQ(testsupport::read_file(start() / "beta.txt"), "beta, second edition\n");
}

// An index that lists one member twice (in two spellings) would make an archive that no unpacker
// here accepts: every packer refuses it, and nothing is left under the new archive's name.
TEST_F(HostileArchive, AMemberListedTwiceMakesNoArchive) {
  for (const testsupport::ArchiverRow& packer : testsupport::archiver_rows()) {
    SCOPED_TRACE(packer.type);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    Package package = package_with_two_deltas();
    package.ndx_lines = {"* codlings.ndx", "  alpha.txt    kept", "+ delta.txt    added", "+ DELTA.TXT    again"};
    package.new_members = {{"delta.txt", "delta, added\n"}};
    package.start_files = {{"delta.txt", "delta, added\n"}};
    std::string archive = standin_tests::lzh_bytes(crafted(package.old_members));
    write_package(package, "LZH", &archive);
    Snapshot before = snapshot(root());
    testsupport::RunResult result = run({"lzh", packer.type, old_dir().string()});
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), "Error: " + packer.pack_program + " failed");
    EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace hardening
