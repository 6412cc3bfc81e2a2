// What every stand-in does before and around its host tool: the command lines it accepts, the
// message for a missing tool, and a tool that fails or does less than it should.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::write_file;

// Gives each test a directory with an archive of every format, a member, a delta and a response
// file. Tests compare snapshots of it before and after a run, so whatever the test itself needs
// goes in bin_dir.
class CommandLine : public testsupport::TempDirTest {
 protected:
  fs::path dir = temp_dir.path();
  testsupport::TempDir bin_dir;  // the fake host tools, outside the directory the test watches

  fs::path root_bin() const { return bin_dir.path(); }

  // Puts the scripted tool under the host tool's name first on PATH.
  void install_scripted_tool(const std::string& name, const std::string& script) {
    // Some loops install the same tool more than once, such as arj for unpacking and for packing;
    // without overwrite_existing the second copy would throw.
    fs::copy_file(SCRIPTED_TOOL_BINARY, bin_dir / name, fs::copy_options::overwrite_existing);
    write_file(bin_dir / (name + ".script"), script);
  }

  // The delta is built with an explicit length of 8 because its fourth byte is a NUL, where a
  // plain string would end.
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
  // One snapshot serves the whole loop, because no case may change the directory.
  auto before = snapshot(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " with " + std::to_string(c.args.size()) + " words");
    auto result = run_standin(dir, c.program, c.args);
    // Exit code 2 is for a refused command line; a missing or failing host tool gives 1.
    EXPECT_EQ(result.exit_code, 2) << describe(result);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the usage line.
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

// LHA.EXE needs two host tools, lhasa to unpack and jlha to pack, and the package of jlha has
// another name than the tool.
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
    // Nothing creates the directory "empty", so the search along PATH finds no tool at all.
    auto result = run_standin(dir, c.program, c.args, {{"PATH", (dir / "empty").string()}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_EQ(result.err, c.program + ": " + c.host_tool + " not found along PATH (Debian package " + c.package + ")\n");
    EXPECT_EQ(snapshot(dir), before);
  }
}

// An unpacked member is moved out in one step that never replaces an entry: a file of its name
// that appears after the stand-in looked, while the tool runs, stays as it is.
TEST_F(CommandLine, AnUnpackedMemberNeverReplacesAFileThatAppearsMeanwhile) {
  fs::path go = root_bin() / "go", err = root_bin() / "err";
  for (const ToolCase& c : tool_cases) {
    // Keeps the three unpacking command lines. The "-e" of the ARJ.EXE packing line is not its
    // first word, so that one is passed over.
    if (c.args[0] != "e" && c.args[0] != "-e") continue;
    SCOPED_TRACE(c.program);
    fs::remove(go);
    fs::remove(dir / "A.TXT");
    install_scripted_tool(c.host_tool, "wait-for " + go.string() + "\ncreate A.TXT theirs\n");
    auto before = snapshot(dir);
    pid_t unpacker = start_standin(dir, c.program, c.args, {{"PATH", root_bin().string()}}, err);
    ASSERT_NE(tool_of(unpacker, root_bin() / c.host_tool), 0) << "the tool never started";
    write_file(dir / "A.TXT", "the user's");
    // Must come after A.TXT is written: the tool waits for this file, and released too soon it
    // could finish before the user's file exists.
    write_file(go, "");
    int status = 0;
    ASSERT_EQ(waitpid(unpacker, &status, 0), unpacker);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(testsupport::read_file(err).find("A.TXT exists already"), std::string::npos) << testsupport::read_file(err);
    // The expected state is the old one plus the user's file; the tool's text "theirs" must not
    // show up anywhere.
    before["A.TXT"] = "the user's";
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(CommandLine, AFailingHostToolFailsTheRunAndLeavesNothing) {
  fs::path bin = root_bin();
  auto before = snapshot(dir);
  for (const ToolCase& c : tool_cases) {
    SCOPED_TRACE(c.program + " " + c.args[0]);
    install_scripted_tool(c.host_tool, "exit 3\n");
    // The scripted tool's directory comes first, so it is found ahead of a real tool of the same
    // name.
    auto result = run_standin(dir, c.program, c.args, {{"PATH", bin.string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.exit_code, 1) << describe(result);
    EXPECT_NE(result.err.find(c.host_tool + " failed"), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(dir), before);
  }
}

// An exit code of 0 is not enough. OLD.ZIP and OLD.ARJ list only A.TXT, so a missing A.TXT, an
// extra file or a directory must each fail the run, as must an archive that is absent or garbage.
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
    // Even the A.TXT that was unpacked correctly must not reach the directory when something
    // beside it is wrong.
    EXPECT_EQ(snapshot(dir), before);
  }
}

}  // namespace
}  // namespace standin_tests
