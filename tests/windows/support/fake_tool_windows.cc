// The fake archiver and delta applier of the end-to-end tests for Windows (support/fake_tool_jobs.h):
// logs its run as the fake program does (run_record.h), then does the job; Windows resolves the
// DOS-style paths itself.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_tool_jobs.h"
#include "support/run_record.h"

namespace fs = std::filesystem;

namespace {

fs::path host_path(const std::string& dos_path) { return dos_path; }

std::string name_on_disk(const fs::path& file) {
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(file.string().c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return file.filename().string();
  FindClose(listing);
  return found.cFileName;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Plain line feeds, as the POSIX fakes write them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments(argv, argv + argc);
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG"))
    testsupport::append_run_record(log, fs::path(testsupport::program_path()).filename().string(),
                                   arguments);
  return testsupport::run_fake_tool(arguments, {host_path, name_on_disk});
}
