#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // Inside the directory of a test program's own (the test main's), a short name: codlgen's PATH
  // search and its DOS paths have fixed lengths, and every character of the path counts.
  const char* own = std::getenv("TEST_TMPDIR");
  const bool in_own_dir = base && own && std::string(base) == own;
  std::string pattern =
      std::string(base && *base ? base : "/tmp") + (in_own_dir ? "/t-XXXXXX" : "/codlgen-test-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary directory from " << pattern;
    return;
  }
  // The canonical form, so that paths the children report (their cwd) compare equal.
  path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // Give back permissions a test may have taken away, so that removal can succeed.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
