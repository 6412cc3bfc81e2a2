// A run owns its processes, its files and its inputs: nothing a host tool starts outlives it, a
// name the run opens never holds it, a standard descriptor closed at start changes nothing, and
// nothing codlgen starts outlives codlgen.
#include <gtest/gtest.h>

#include "standins/archive_bytes.h"
#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using standin_tests::CraftedMember;
using testsupport::describe;

struct UnpackTool {
  std::string type;  // the archive type argument and extension
  std::string tool;  // the host tool its stand-in runs
  std::string (*craft)(const std::vector<CraftedMember>&);
};

const std::vector<UnpackTool> UNPACK_TOOLS = {
    {"LZH", "lhasa", standin_tests::lzh_bytes},
    {"ARJ", "arj", standin_tests::arj_bytes},
    {"ZIP", "unzip", standin_tests::zip_bytes},
};

// A package without deltas (the stand-in applier wants real ones): alpha.txt kept, taken from the
// old archive into the new one, and delta.txt added.
Package kept_and_added() {
  Package package = package_with_two_deltas();
  package.ndx_lines = {"* codlings.ndx", "  alpha.txt    kept", "+ delta.txt    added"};
  package.new_members = {{"delta.txt", "delta, added\n"}};
  package.start_files = {{"delta.txt", "delta, added\n"}};
  return package;
}

std::string old_archive_of(const Package& package, const UnpackTool& unpack) {
  std::vector<CraftedMember> members;
  for (const Member& member : package.old_members) members.push_back({member.name, member.content});
  return unpack.craft(members);
}

class OwnedRun : public UpdatePackageTest {
 protected:
  void install(const fs::path& program, const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    fs::remove(dir / name);
    fs::copy_file(program, dir / name);
    testsupport::make_executable(dir / name);
  }

  // What the new archive holds under name, as unzip reads it.
  std::string packed(const std::string& name) {
    testsupport::RunOptions options;
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    testsupport::RunResult result =
        testsupport::run_program("/usr/bin/unzip", {"-p", (start() / "CODL2.ZIP").string(), name}, options);
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    return result.out;
  }
};

// A tool that keeps the members it unpacked open in a process of its own, in a session of its
// own, and rewrites them once codlgen has checked them: without the stand-in ending that process,
// the new archive held the rewritten bytes and the run exited 0.
TEST_F(OwnedRun, NothingAnUnpackToolLeavesBehindChangesAMemberAfterItsCheck) {
  for (const UnpackTool& unpack : UNPACK_TOOLS) {
    SCOPED_TRACE(unpack.type);
    fresh_root("case");
    use_standins(CODLGEN_STANDINS_DIR);
    fs::path tools = root() / "tools";
    install(MEDDLING_TOOL_BINARY, tools, unpack.tool);
    set_env("PATH", tools.string() + ":" + bin().string() + ":/usr/bin:/bin");
    Package package = kept_and_added();
    std::string archive = old_archive_of(package, unpack);
    write_package(package, unpack.type, &archive);

    testsupport::RunResult result = run({unpack.type, "zip", old_dir().string()});

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(packed("alpha.txt"), "alpha, kept\n");
    EXPECT_EQ(packed("delta.txt"), "delta, added\n");
  }
}

// With standard input closed, the descriptor that a stand-in took for its confinement was the one
// its tool's /dev/null input replaced; now every program gives a closed standard descriptor the
// null device first, and codlgen's children start with all three open.
TEST_F(OwnedRun, StartedWithoutStandardInputTheRunCompletes) {
  use_standins(CODLGEN_STANDINS_DIR);
  Package package = kept_and_added();
  std::string archive = old_archive_of(package, UNPACK_TOOLS[2]);
  write_package(package, "ZIP", &archive);

  testsupport::RunResult result = run(
      {"0", testsupport::codlgen_test_settings_binary().string(), "zip", "zip", old_dir().string()},
      WITHOUT_STREAMS_BINARY);

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(packed("alpha.txt"), "alpha, kept\n");
}

TEST_F(OwnedRun, ChildrenStartWithEveryStandardDescriptorOpen) {
  for (const char* closed : {"0", "1", "2", "012"}) {
    SCOPED_TRACE(std::string("closed ") + closed);
    fresh_root("case");
    write_package(package_with_two_deltas());
    const fs::path record = root() / "descriptors.txt";
    for (const char* name : {"LHA.EXE", "PKZIP.EXE"}) install(SIGNALLING_TOOL_BINARY, bin(), name);
    install(SIGNALLING_TOOL_BINARY, start(), "MENDO.EXE");
    set_env("HARDENING_FAKE_TOOL", fake_tool_binary().string());
    set_env("RECORD_DESCRIPTORS", record.string());

    testsupport::RunResult result = run(
        {closed, testsupport::codlgen_test_settings_binary().string(), "lzh", "zip", old_dir().string()},
        WITHOUT_STREAMS_BINARY);

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    // The unpacker, two appliers and the packer.
    EXPECT_EQ(lines_of(testsupport::read_file(record)), std::vector<std::string>(4, "0 1 2 open"));
  }
}

}  // namespace
}  // namespace hardening
