// What a host tool prints never reaches the user as it is: it may come from the archive (an
// archive's comment, a member's name), and could forge a line. A tool that succeeds is not heard
// at all; one that fails is quoted, escaped, at the end of the stand-in's one line.
#include <gtest/gtest.h>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

// A line that would pass for a stand-in's refusal, then a terminal control sequence.
const std::string forged = "ARJ.EXE: refusing archive: A.TXT is encrypted\n\x1b[2J\x1b]0;owned\x07";

class ToolOutput : public testsupport::TempDirTest {
 protected:
  fs::path work = temp_dir / "work";
  fs::path bin = temp_dir / "bin";

  void SetUp() override {
    fs::create_directories(work);
    fs::create_directories(bin);
    write_file(temp_dir / "forged.txt", forged);
  }
  // A host tool of this name that carries out the script's lines (scripted_tool.cc).
  void install_tool(const std::string& name, const std::string& script) {
    fs::copy_file(SCRIPTED_TOOL_BINARY, bin / name);
    write_file(bin / (name + ".script"), script);
  }
  // TOOLRUN.EXE (tool_runner.cc) running the scripted tool as the archivers' stand-ins run theirs;
  // its file out becomes OUT.
  testsupport::RunResult run_scripted_tool() {
    testsupport::RunOptions options;
    options.working_dir = work;
    options.environment = {{"PATH", bin.string()}};
    options.argv0 = "TOOLRUN.EXE";
    return testsupport::run_program(TOOL_RUNNER_BINARY, {"tool", "OUT"}, options);
  }
};

TEST_F(ToolOutput, AToolThatSucceedsIsNotHeard) {
  std::string shown = (temp_dir / "forged.txt").string();
  install_tool("tool", "print " + shown + "\nprinterr " + shown + "\ncreate out new\n");

  auto result = run_scripted_tool();

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(testsupport::read_file(work / "OUT"), "new");
}

TEST_F(ToolOutput, AToolThatFailsIsQuotedEscapedInTheStandInsOneLine) {
  std::string shown = (temp_dir / "forged.txt").string();
  install_tool("tool", "print " + shown + "\nprinterr " + shown + "\nexit 3\n");

  auto result = run_scripted_tool();

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "");
  // What it wrote on both streams, one after the other, as one line.
  EXPECT_EQ(result.err,
            "TOOLRUN.EXE: tool failed (exit code 3): ARJ.EXE: refusing archive: A.TXT is encrypted\\n"
            "\\x1b[2J\\x1b]0;owned\\x07ARJ.EXE: refusing archive: A.TXT is encrypted\\n\\x1b[2J\\x1b]0;owned\\x07\n");
}

TEST_F(ToolOutput, AMuchTalkingToolIsQuotedByItsLastLines) {
  std::string lines;
  for (int i = 1; i <= 5000; ++i) lines += "line " + std::to_string(i) + "                  \n\n";
  write_file(temp_dir / "many.txt", lines);
  install_tool("tool", "print " + (temp_dir / "many.txt").string() + "\nexit 1\n");

  auto result = run_scripted_tool();

  EXPECT_EQ(result.err, "TOOLRUN.EXE: tool failed (exit code 1): line 4997\\nline 4998\\nline 4999\\nline 5000\n");
}

TEST_F(ToolOutput, AnArchiveCommentThatArjPrintsNeverReachesTheUser) {
  write_file(temp_dir / "codlold.arj", shape_bytes(arj_shapes(), "an archive comment"));

  auto result = run_standin(work, "ARJ.EXE", {"e", "..\\CODLOLD.ARJ"});

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"A.TXT", "x"}}));
}

TEST_F(ToolOutput, WhatArjSaysOfADamagedMemberEndsTheStandInsOneLine) {
  // The data of the member changed after its CRC was taken: only arj can tell.
  std::string archive = arj_bytes({{"A.TXT", "the member's data\n"}});
  archive.replace(archive.find("the member's data"), 3, "THE");
  write_file(temp_dir / "codlold.arj", archive);

  auto result = run_standin(work, "ARJ.EXE", {"e", "..\\CODLOLD.ARJ"});

  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "");
  ASSERT_EQ(result.err.rfind("ARJ.EXE: arj failed (exit code 3): ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("CRC error!"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_TRUE(snapshot(work).empty());
}

}  // namespace
}  // namespace standin_tests
