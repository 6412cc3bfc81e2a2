/*
 * Runs the host's packers and unpackers as child processes, one pair for each archive type. The
 * pack and unpack functions choose the tool and its arguments, and a shared helper finds the
 * program on PATH and runs it in the directory concerned. A missing tool or a failed run is
 * recorded as a non-fatal test failure and the call still returns, so a caller must check for
 * failures before it relies on the result.
 */
#include "roundtrip/host_archivers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/run_program.h"

namespace roundtrip {
namespace {

namespace fs = std::filesystem;

struct HostTool {
  const char* program;
  const char* package;
};

// The first executable match in PATH order wins. An empty path means that none was found and that
// the failure is already recorded.
fs::path find_host_tool(const HostTool& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream elements(path != nullptr ? path : "/usr/bin:/bin");
  std::string element;
  while (std::getline(elements, element, ':')) {
    // An empty PATH element conventionally means the current directory, which is not searched
    // here.
    if (element.empty()) continue;
    fs::path candidate = fs::path(element) / tool.program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  ADD_FAILURE() << tool.program << " is needed (Debian package " << tool.package << ")";
  return {};
}

// Runs the tool in dir with a plain environment, so that no option variable of the test's own
// environment (ZIPOPT, ARJ_SW, ...) changes what it does.
void run_host_tool(const HostTool& tool, const std::vector<std::string>& args, const fs::path& dir) {
  fs::path program = find_host_tool(tool);
  if (program.empty()) return;
  testsupport::RunOptions options;
  // Member names are bare, so the tool must run where they are. A relative archive path would be
  // resolved against dir too, not against the caller's directory.
  options.working_dir = dir;
  options.environment = testsupport::host_tool_environment();
  testsupport::RunResult result = testsupport::run_program(program, args, options);
  EXPECT_TRUE(result.exited() && result.exit_code == 0)
      << tool.program << " in " << dir << ": " << testsupport::describe(result);
}

}  // namespace

std::string type_word(ArchiveType type) {
  switch (type) {
    case ArchiveType::lzh: return "lzh";
    case ArchiveType::arj: return "arj";
    case ArchiveType::zip: return "zip";
  }
  // Reached only with a value outside the enumerators.
  return "";
}

std::string type_extension(ArchiveType type) {
  std::string word = type_word(type);
  // This shift is right only for the letters a to z, which is all that type_word returns: 'z' is
  // 122 - 97 + 65 = 90, 'Z'.
  for (char& c : word) c = static_cast<char>(c - 'a' + 'A');
  return word;
}

void pack_with_host_tool(ArchiveType type, const fs::path& dir, const std::vector<std::string>& names,
                         const fs::path& archive) {
  std::vector<std::string> args;
  switch (type) {
    case ArchiveType::lzh:
      // jlha, by its own name: Debian's "lha" may be another program.
      args = {"aq", archive.string()};
      args.insert(args.end(), names.begin(), names.end());
      run_host_tool({"jlha", "jlha-utils"}, args, dir);
      return;
    case ArchiveType::arj:
      // -+: ignore ARJ_SW; -y: no questions.
      args = {"a", "-+", "-y", archive.string()};
      args.insert(args.end(), names.begin(), names.end());
      run_host_tool({"arj", "arj"}, args, dir);
      return;
    case ArchiveType::zip:
      // -X: no extra attributes; -D: no directory entries.
      args = {"-q", "-X", "-D", archive.string(), "--"};
      // The "--" ahead of the names keeps zip from reading a name that starts with a dash as an
      // option.
      args.insert(args.end(), names.begin(), names.end());
      run_host_tool({"zip", "zip"}, args, dir);
      return;
  }
}

// No destination is passed: the tools unpack into their working directory, so into must already
// exist.
void unpack_with_host_tool(ArchiveType type, const fs::path& archive, const fs::path& into) {
  switch (type) {
    case ArchiveType::lzh:
      run_host_tool({"lhasa", "lhasa"}, {"xq", archive.string()}, into);
      return;
    case ArchiveType::arj:
      run_host_tool({"arj", "arj"}, {"x", "-+", "-y", archive.string()}, into);
      return;
    case ArchiveType::zip:
      run_host_tool({"unzip", "unzip"}, {"-qq", archive.string()}, into);
      return;
  }
}

}  // namespace roundtrip
