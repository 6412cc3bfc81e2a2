// TOOLRUN.EXE TOOL OUT: a stand-in as the archivers are, for tests of how a host tool is started
// and confined: it runs the host program TOOL (found along PATH) in a private directory of its
// own, the one place where TOOL may change anything, and once TOOL has succeeded gives the file
// "out" that TOOL made there the name OUT in the current directory.
#include "failure.h"
#include "host_tool.h"
#include "interrupt_handling.h"
#include "place_file.h"
#include "private_dir.h"
#include "standin_main.h"

using namespace standins;

namespace {

const char usage[] = "Usage: TOOLRUN.EXE TOOL OUT    run TOOL in a private directory, its file out becoming OUT\n";

}  // namespace

int main(int argc, char** argv) {
  return run_standin("TOOLRUN.EXE", usage, argc, argv, [](const Arguments& words) {
    if (words.size() != 2 || words[0].empty() || words[1].empty()) return false;
    const HostTool tool{"TOOLRUN.EXE", words[0].c_str(), "none"};
    PrivateDir work(std::filesystem::current_path());
    run_host_tool(tool, {}, work.path());
    InterruptsHeld held;
    check_result_still_wanted(held);
    place_file(work / "out", std::filesystem::current_path() / words[1]);
    return true;
  });
}
