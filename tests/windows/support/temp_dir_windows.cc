#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "support/temp_dir.h"

namespace testsupport {

// Under the Windows temporary directory, named cg-PROCESS-N.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  char base[MAX_PATH];
  if (GetTempPathA(sizeof base, base) == 0) {
    ADD_FAILURE() << "no temporary directory";
    return;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Short, since a PATH candidate made from a directory in it holds at most 67 characters.
    std::string name = std::string(base) + "cg-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter++);
    if (CreateDirectoryA(name.c_str(), nullptr)) {
      // The long, absolute form, so that paths the children report (their cwd) compare equal.
      char full[MAX_PATH];
      DWORD length = GetLongPathNameA(name.c_str(), full, sizeof full);
      path_ = length > 0 && length < sizeof full ? std::string(full) : name;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary directory under " << base;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Give back what a test may have taken away (read-only, hidden, system), so removal succeeds.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
