#include "place_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos_paths.h"
#include "failure.h"

namespace standins {

mode_t plain_file_mode() {
  // The umask can only be read by setting it; a stand-in runs on one thread.
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

bool name_taken(const std::filesystem::path& dir, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (same_name_ignoring_case(entry.path().filename().string(), name)) return true;
  }
  return false;
}

void place_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A hard link is made only where no entry of that name exists, so nothing is replaced.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return;
  }
  int error = errno;
  if (error == EEXIST) fail(to.string() + " exists already");
  // Some file systems have no hard links: rename instead, after looking first.
  std::error_code status_error;
  if (std::filesystem::symlink_status(to, status_error).type() !=
      std::filesystem::file_type::not_found)
    fail(to.string() + " exists already");
  if (rename(from.c_str(), to.c_str()) != 0)
    fail("cannot write " + to.string() + ": " + std::strerror(errno));
}

}  // namespace standins
