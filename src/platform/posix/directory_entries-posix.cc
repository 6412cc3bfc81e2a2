// Listing a directory, and removing an entry with everything beneath it, by the entries' own
// names: relative to an open directory at every level, so that no name is ever resolved as a
// path and no link is ever followed.
#include "platform/directory_entries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/posix/host_path-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

// Deeper than any directory the run or its programs make; what lies deeper stays.
constexpr int DEEPEST_LEVEL = 32;

bool is_dot_entry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

bool remove_at(int dir_fd, const char* name, int level);

// Removes everything in the open directory. Listed again after a pass that removed entries,
// since a listing need not show the entries that follow one removed while it was read.
bool remove_contents(int dir_fd, int level) {
  for (;;) {
    int listing_fd = sys::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (listing_fd < 0) return false;
    DIR* listing = sys::fdopendir(listing_fd);
    if (listing == nullptr) {
      sys::close(listing_fd);
      return false;
    }
    int found = 0, removed = 0;
    while (const dirent* entry = sys::readdir(listing)) {
      if (is_dot_entry(entry->d_name)) continue;
      ++found;
      if (remove_at(dir_fd, entry->d_name, level)) ++removed;
    }
    sys::closedir(listing);
    if (found == 0) return true;
    if (removed < found) return false;
  }
}

bool remove_directory_at(int dir_fd, const char* name, const struct stat& info, int level) {
  if (level == DEEPEST_LEVEL) return false;
  int fd = sys::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // A host tool may leave a directory that its owner may not write or search.
  if ((info.st_mode & S_IRWXU) != S_IRWXU) sys::fchmod(fd, (info.st_mode & 07777) | S_IRWXU);
  bool emptied = remove_contents(fd, level + 1);
  sys::close(fd);
  return emptied && (sys::rmdir(dir_fd, name) == 0 || errno == ENOENT);
}

bool remove_at(int dir_fd, const char* name, int level) {
  struct stat info;
  if (sys::fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return remove_directory_at(dir_fd, name, info, level);
  return sys::unlink(dir_fd, name) == 0 || errno == ENOENT;
}

}  // namespace

bool list_entries(const char* dir, bool (*visit)(const char* name, void* context), void* context) {
  HostPath host;
  if (!to_host_path(dir, host)) return false;
  DIR* listing = sys::opendir(host.text);
  if (listing == nullptr) return false;
  while (const dirent* entry = sys::readdir(listing)) {
    if (!is_dot_entry(entry->d_name) && !visit(entry->d_name, context)) break;
  }
  sys::closedir(listing);
  return true;
}

bool remove_entry(const char* dir, const char* name) {
  if (is_dot_entry(name) || strchr(name, '/') != nullptr || name[0] == '\0') return false;
  HostPath host;
  if (!to_host_path(dir, host)) return false;
  int dir_fd = sys::open(host.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir_fd < 0) return false;
  bool removed = remove_at(dir_fd, name, 0);
  sys::close(dir_fd);
  return removed;
}

}  // namespace platform
