// What every stand-in does before and around its host tool: the command lines it accepts, the
// message for a missing tool, and a tool that fails or does less than it should.
#include <gtest/gtest.h>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

class CommandLine : public testsupport::TempDirTest {
 protected:
  fs::path dir = temp_dir.path();
  testsupport::TempDir bin_dir;  // the fake host tools, outside the directory the test watches

  fs::path root_bin() const { return bin_dir.path(); }

  // Puts the scripted tool under the host tool's name first on PATH.
  void install_scripted_tool(const std::string& name, const std::string& script) {
    fs::copy_file(SCRIPTED_TOOL_BINARY, bin_dir / name, fs::copy_options::overwrite_existing);
    write_file(bin_dir / (name + ".script"), script);
  }

  void SetUp() override {
    write_file(dir / "OLD.LZH", lzh_bytes({{"A.TXT", "a"}}));
    write_file(dir / "OLD.ARJ", arj_bytes({{"A.TXT", "a"}}));
    write_file(dir / "OLD.ZIP", zip_bytes({{"A.TXT", "a"}}));
    write_file(dir / "Member.Txt", "member");
    // Begins as every VCDIFF file does, so that what MENDO.EXE reports is the tool's failure.
    write_file(dir / "DELTA", std::string("\xD6\xC3\xC4\0rest", 8));
    write_file(dir / "codlgen.rsp", "MEMBER.TXT\r\n");
  }
};

TEST_F(CommandLine, AnythingButCodlgensCommandLinesGivesTheUsage) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases{
      {"LHA.EXE", {}},
      {"LHA.EXE", {"e -a1", "OLD.LZH"}},  // the option text must arrive as two words
      {"LHA.EXE", {"e", "OLD.LZH"}},
      {"LHA.EXE", {"x", "-a1", "OLD.LZH"}},
      {"LHA.EXE", {"a", "NEW.LZH", "codlgen.rsp"}},
      {"LHA.EXE", {"a", "NEW.LZH", "@codlgen.rsp", "extra"}},
      {"ARJ.EXE", {"e"}},
      {"ARJ.EXE", {"a", "NEW.ARJ", "@codlgen.rsp"}},
      {"ARJ.EXE", {"a", "-!@ -e", "NEW.ARJ", "@codlgen.rsp"}},
      {"PKUNZIP.EXE", {"OLD.ZIP"}},
      {"PKUNZIP.EXE", {"-e", "OLD.ZIP", "A.TXT"}},
      {"PKZIP.EXE", {"-a", "NEW.ZIP"}},
      {"PKZIP.EXE", {"-e", "NEW.ZIP", "@codlgen.rsp"}},
      {"MENDO.EXE", {"MEMBER.TXT", "OUT"}},
      {"MENDO.EXE", {"MEMBER.TXT", "OUT", "DELTA", "MORE"}},
  };
  auto before = snapshot(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " with " + std::to_string(c.args.size()) + " words");
    auto result = run_standin(dir, c.program, c.args);
    EXPECT_EQ(result.exit_code, 2) << describe(result);
    EXPECT_EQ(result.err.rfind("Usage: " + c.program, 0), 0u) << result.err;
    EXPECT_EQ(snapshot(dir), before);
  }
}

struct ToolCase {
  std::string program;
  std::vector<std::string> args;
  std::string host_tool;
  std::string package;
};

const std::vector<ToolCase> tool_cases{
    {"LHA.EXE", {"e", "-a1", "OLD.LZH"}, "lhasa", "lhasa"},
    {"LHA.EXE", {"a", "NEW.LZH", "@codlgen.rsp"}, "jlha", "jlha-utils"},
    {"ARJ.EXE", {"e", "OLD.ARJ"}, "arj", "arj"},
    {"ARJ.EXE", {"a", "-!@", "-e", "NEW.ARJ", "@codlgen.rsp"}, "arj", "arj"},
    {"PKUNZIP.EXE", {"-e", "OLD.ZIP"}, "unzip", "unzip"},
    {"PKZIP.EXE", {"-a", "NEW.ZIP", "@codlgen.rsp"}, "zip", "zip"},
    {"MENDO.EXE", {"MEMBER.TXT", "OUT", "DELTA"}, "xdelta3", "xdelta3"},
};

TEST_F(CommandLine, AMissingHostToolIsNamedWithItsDebianPackage) {
  auto before = snapshot(dir);
  for (const ToolCase& c : tool_cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    auto result = run_standin(dir, c.program, c.args, {{"PATH", (dir / "empty").string()}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, c.program + ": " + c.host_tool + " not found along PATH (Debian package " + c.package + ")\n");
    EXPECT_EQ(snapshot(dir), before);
  }
}

// Empty and relative elements of PATH are passed over: a relative one would search the directory
// being worked in. The first absolute element that holds the tool wins.
TEST_F(CommandLine, TheHostToolIsSoughtInAbsolutePathElementsOnly) {
  fs::path bin = root_bin();
  for (const ToolCase& c : tool_cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    install_scripted_tool(c.host_tool, "exit 4\n");
    fs::create_directories(dir / "rel");
    fs::copy_file(SCRIPTED_TOOL_BINARY, dir / "rel" / c.host_tool, fs::copy_options::overwrite_existing);
    write_file(dir / "rel" / (c.host_tool + ".script"), "exit 3\n");
    auto result = run_standin(dir, c.program, c.args, {{"PATH", "::rel:" + bin.string() + "::/usr/bin:"}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_NE(result.err.find(c.host_tool + " failed (exit code 4)"), std::string::npos) << result.err;
  }
}

TEST_F(CommandLine, AFailingHostToolFailsTheRunAndLeavesNothing) {
  fs::path bin = root_bin();
  auto before = snapshot(dir);
  for (const ToolCase& c : tool_cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    install_scripted_tool(c.host_tool, "exit 3\n");
    auto result = run_standin(dir, c.program, c.args, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_NE(result.err.find(c.host_tool + " failed"), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(CommandLine, AHostToolThatSaysItSucceededIsChecked) {
  struct Case {
    const char* label;
    std::string program;
    std::vector<std::string> args;
    std::string host_tool, script;
  };
  const std::vector<Case> cases{
      {"unpacks nothing", "PKUNZIP.EXE", {"-e", "OLD.ZIP"}, "unzip", "exit 0"},
      {"unpacks an unlisted file", "PKUNZIP.EXE", {"-e", "OLD.ZIP"}, "unzip",
       "create A.TXT a\ncreate EXTRA x\n"},
      {"unpacks a directory", "ARJ.EXE", {"e", "OLD.ARJ"}, "arj", "create A.TXT a\nmkdir SUB\n"},
      {"packs nothing", "PKZIP.EXE", {"-a", "NEW.ZIP", "@codlgen.rsp"}, "zip", "exit 0"},
      {"packs something else", "ARJ.EXE", {"a", "-!@", "-e", "NEW.ARJ", "@codlgen.rsp"}, "arj",
       "create ../packed.arj garbage\n"},
  };
  fs::path bin = root_bin();
  auto before = snapshot(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    install_scripted_tool(c.host_tool, c.script);
    auto result = run_standin(dir, c.program, c.args, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(snapshot(dir), before);
  }
}

}  // namespace
}  // namespace standin_tests
