// The host programs that do the real work, and how they are run: found along PATH, started
// straight through exec (no shell), with standard input from /dev/null, so that no question can
// wait for a keyboard, and with an environment of a few harmless variables only, so that no
// variable can slip options or configuration into a tool (ZIPOPT, UNZIP, ARJ_SW, XDELTA, the
// Java launcher's JDK_JAVA_OPTIONS and JAVA_TOOL_OPTIONS, ...).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace standins {

struct HostTool {
  const char* standin;  // the stand-in that needs it, for messages: "LHA.EXE"
  const char* program;  // the host program: "lhasa"
  const char* package;  // the Debian package that installs it: "lhasa"
};

// The host program's path along PATH; a Failure "needs the Debian package P" when there is none.
std::filesystem::path find_host_tool(const HostTool& tool);

// The environment a host tool gets.
std::vector<std::string> host_tool_environment();

// Runs the tool with the arguments in working_dir and waits; a Failure unless it exits 0.
void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir);

}  // namespace standins
