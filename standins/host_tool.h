// The host programs that do the real work, and how they are run: found along PATH, started
// straight through exec (no shell) in a session of their own, so that they have no controlling
// terminal and no question can wait for a keyboard (standard input is /dev/null as well), with an
// environment of a few harmless variables only, so that no variable can slip options or
// configuration into a tool (ZIPOPT, UNZIP, ARJ_SW, XDELTA, the Java launcher's JDK_JAVA_OPTIONS
// and JAVA_TOOL_OPTIONS, ...), and confined by the kernel where it can be: writes only beneath
// one directory of the stand-in's own, no signals or abstract sockets beyond its own processes
// (write_confinement.h). Nothing it starts outlives it (descendants.h), and an interrupt of the
// stand-in ends it at once (interrupt_handling.h).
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

// How one run of a host tool is set up.
struct HostToolRun {
  std::filesystem::path working_dir;
  // The only directory the tool may change anything beneath; empty: the working directory.
  std::filesystem::path writable_dir;
  // For a tool that writes its result to its standard output: the descriptor it writes to (its
  // error stream is kept as ever). Such a tool may change nothing on disk at all: writable_dir is
  // not used. -1: the standard output is kept with the error stream.
  int result_output = -1;
};

// The host program's path along PATH; a Failure "P not found along PATH (Debian package D)"
// when there is none.
std::filesystem::path find_host_tool(const HostTool& tool);

// The environment a host tool gets.
std::vector<std::string> host_tool_environment();

// A file name as a host tool's operand: one that starts with "-" is given as "./-...", so that
// no tool reads it as an option (or, for a bare "-", as standard input).
std::string as_operand(const std::string& name);

// What one run of a host tool came to.
struct HostToolOutcome {
  bool succeeded = false;  // it exited 0
  std::string status;      // otherwise how it ended: "exit code 1", "signal 9"
  // What it wrote on its standard output and error stream, read only when it failed: the end of
  // it, at most a few lines (a tool may print a line per member).
  std::string output;
};

// Runs the tool with the arguments and waits; then ends every process the tool left running.
// Nothing the tool prints reaches the stand-in's own streams: a tool prints what an archive holds
// (names, an archive's comment), so its standard output and error stream go into a file in
// memory, which is read only when it fails. A Failure when such a process cannot be ended. The
// calling process becomes the reaper of its descendants' orphans, and any other child it has is
// ended as well.
HostToolOutcome run_host_tool_for_outcome(const HostTool& tool, const std::vector<std::string>& arguments,
                                          const HostToolRun& run);

// "P failed (exit code 1)", followed by ": " and what the tool said, if it said anything.
std::string describe_failure(const HostTool& tool, const HostToolOutcome& outcome);

// run_host_tool_for_outcome; a Failure (describe_failure) unless the tool exits 0.
void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments, const HostToolRun& run);

// The same, in working_dir, writing only beneath it.
void run_host_tool(const HostTool& tool, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_dir);

}  // namespace standins
