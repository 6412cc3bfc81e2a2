// Running the stand-ins in test directories, and what the tests compare afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "header_shapes.h"
#include "support/run_program.h"

namespace standin_tests {

namespace fs = std::filesystem;

fs::path standin(const std::string& name);  // in the build's stand-in directory

// The environment a user's shell would give: a PATH with the host tools on it.
std::map<std::string, std::string> plain_environment();

testsupport::RunResult run_standin(const fs::path& dir, const std::string& name,
                                   const std::vector<std::string>& args,
                                   std::map<std::string, std::string> environment = plain_environment());

// Starts program (argv[0] included in words) in dir with the environment and returns at once:
// standard input and output on the null device, the error stream into err_file. The caller waits
// for it.
pid_t start_in_background(const fs::path& program, std::vector<std::string> words, const fs::path& dir,
                          const std::map<std::string, std::string>& environment, const fs::path& err_file);

// The same for the stand-in of that name, with the arguments.
pid_t start_standin(const fs::path& dir, const std::string& name, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment, const fs::path& err_file);

// The process id of the host tool that the stand-in standin runs: its child, once the child runs
// the program tool. Waits at most 30 s for it; 0 when it never came.
pid_t tool_of(pid_t standin, const fs::path& tool);

// Everything under dir: relative path -> content ("<dir>" for a directory, "-> target" for a link,
// "<fifo>", "<socket>", "<character device>" or "<block device>" for what has no content to read).
std::map<std::string, std::string> snapshot(const fs::path& dir);

// The scripted host tool (scripted_tool.cc) put into dir under the name program, with its script.
void install_scripted_tool(const fs::path& dir, const std::string& program, const std::string& script);

// One archive type: its stand-ins' command lines, how to craft one, how the real tool unpacks one.
struct ArchiveType {
  std::string name;                     // "LZH"
  std::string suffix;                   // ".LZH"
  std::string unpacker;                 // "LHA.EXE"
  std::vector<std::string> unpack_words;  // ahead of the archive: {"e", "-a1"}
  std::string packer;
  std::vector<std::string> pack_words;  // ahead of the archive: {"a"}
  std::function<std::string(const std::vector<CraftedMember>&)> craft;
  // Unpacks archive into dir (with directories) with the real tool, the way a user would check.
  std::function<testsupport::RunResult(const fs::path& archive, const fs::path& dir)> unpack_with_host_tool;
  // Packs the files (relative to dir, paths kept) with the real tool.
  std::function<testsupport::RunResult(const fs::path& dir, const fs::path& archive,
                                       const std::vector<std::string>& files)>
      pack_with_host_tool;
};

const std::vector<ArchiveType>& archive_types();

// The bytes of the header table's shape with that label; a test failure when there is none.
std::string shape_bytes(const std::vector<HeaderShape>& shapes, const std::string& label);

// For parameterized tests: the type's name.
std::string type_name(const ArchiveType& type);

}  // namespace standin_tests
