// The fake archiver and delta applier of the end-to-end tests (fake_tool_jobs.h): logs its run as
// the fake program does (run_record.h), then does the job. DOS-style paths are
// resolved as the DOS side would: "\" or "/" separate, each component matched without regard to
// case.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_tool_jobs.h"
#include "support/run_record.h"

namespace fs = std::filesystem;

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The entry of dir spelled like component: an exact match first, else the first match in byte
// order without regard to case, else the component as spelled.
fs::path match_component(const fs::path& dir, const std::string& component) {
  if (component == "." || component == ".." || fs::exists(dir / component)) return dir / component;
  std::vector<std::string> matches;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, error)) {
    std::string name = entry.path().filename().string();
    if (upper(name) == upper(component)) matches.push_back(name);
  }
  if (matches.empty()) return dir / component;
  return dir / *std::min_element(matches.begin(), matches.end());
}

fs::path host_path(const std::string& dos_path) {
  fs::path result = (!dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/')) ? "/" : "";
  std::string component;
  for (char c : dos_path + "\\") {
    if (c == '\\' || c == '/') {
      if (!component.empty()) result = match_component(result, component);
      component.clear();
    } else {
      component += c;
    }
  }
  return result;
}

// host_path has already found the spelling on disk.
std::string name_on_disk(const fs::path& file) { return file.filename().string(); }

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG"))
    testsupport::append_run_record(log, fs::path(testsupport::program_path()).filename(), arguments);
  return testsupport::run_fake_tool(arguments, {host_path, name_on_disk});
}
