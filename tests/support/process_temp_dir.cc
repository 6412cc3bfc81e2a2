#include "support/process_temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <system_error>

namespace testsupport {

ProcessTempDir::ProcessTempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/codlgen-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = std::filesystem::canonical(pattern);
  // Others may pass through, never list: a test that runs a program as another user opens its
  // own directory below to that user.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all |
                                          std::filesystem::perms::group_exec |
                                          std::filesystem::perms::others_exec);
  setenv("TMPDIR", path_.c_str(), 1);
  setenv("TEST_TMPDIR", path_.c_str(), 1);
}

ProcessTempDir::~ProcessTempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ProcessTempDir::left_behind() const {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(path_, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
