#include "private_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <system_error>

#include "failure.h"

namespace standins {

PrivateDir::PrivateDir(const std::filesystem::path& parent) {
  // The name begins with a point, so a listing of the user's directory does not show it.
  std::string pattern = (parent / ".standin-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    fail("cannot make a temporary directory in " + parent.string() + ": " + std::strerror(errno));
  path_ = std::filesystem::absolute(pattern);
}

PrivateDir::~PrivateDir() {
  // A host tool may leave a directory without write permission; open every one up first.
  // Neither the walk nor remove_all follows a link.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace standins
