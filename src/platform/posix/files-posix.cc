// Entries, directories, deletion and renaming.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_wildcard.h"
#include "platform/posix/host_path-posix.h"
#include "platform/platform.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {

// Uses lstat, so a symbolic link counts as an entry even when its target is gone.
bool entry_exists(const char* path) {
  HostPath host;
  struct stat info;
  return to_host_path(path, host) && sys::lstat(host.text, &info) == 0;
}

bool is_program_host_file(const char* host_path) {
  struct stat info;
  // A directory can pass the X_OK test as well, so only regular files get that far.
  if (sys::stat(host_path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return sys::access(host_path, X_OK) == 0;
}

bool is_program_file(const char* path) {
  HostPath host;
  return to_host_path(path, host) && is_program_host_file(host.text);
}

bool make_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && sys::mkdir(host.text, 0777) == 0;
}

// Affects the whole process: later relative paths resolve from the new directory.
bool change_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && sys::chdir(host.text) == 0;
}

bool remove_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && sys::rmdir(AT_FDCWD, host.text) == 0;
}

bool delete_file(const char* path) {
  HostPath host;
  return to_host_path(path, host) && sys::unlink(AT_FDCWD, host.text) == 0;
}

namespace {

// Some file systems refuse RENAME_NOREPLACE; a hard link fails on an existing target just as
// atomically, and the old name is dropped once the new one is in place.
bool link_then_unlink(const char* from, const char* to) {
  if (sys::link(from, to) != 0) return false;
  if (sys::unlink(AT_FDCWD, from) == 0) return true;
  // The unlink that takes the new name back may overwrite errno; the caller should see why the old
  // name could not be dropped.
  int error = errno;
  sys::unlink(AT_FDCWD, to);
  errno = error;
  return false;
}

}  // namespace

bool rename_no_replace(const char* from, const char* to) {
  HostPath host_from, host_to;
  if (!to_host_path(from, host_from) || !to_host_path(to, host_to)) return false;
  if (sys::rename(host_from.text, host_to.text, RENAME_NOREPLACE) == 0) return true;
  // Only these two errors mean that the flag is not supported. Any other, such as EEXIST for a
  // taken target, is final. The fallback cannot move directories, since hard links to them are
  // refused.
  if (errno != EINVAL && errno != ENOSYS) return false;
  return link_then_unlink(host_from.text, host_to.text);
}

bool rename_replace(const char* from, const char* to) {
  HostPath host_from, host_to;
  if (!to_host_path(from, host_from) || !to_host_path(to, host_to)) return false;
  return sys::rename(host_from.text, host_to.text, 0) == 0;
}

namespace {

// A symbolic link is judged as itself, not by its target, and unlink then removes just the link.
// Directories, FIFOs and devices stay.
bool removable_entry(int dir_fd, const char* name) {
  struct stat info;
  if (sys::fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

}  // namespace

void delete_matching_files(const char* dir, const char* pattern) {
  HostPath host;
  if (!to_host_path(dir, host)) return;
  DIR* stream = sys::opendir(host.text);
  if (stream == nullptr) return;
  // Checking and deleting relative to this descriptor keeps both in the directory being read, even
  // if its path is renamed meanwhile. The stream owns it, so closedir closes it.
  int dir_fd = dirfd(stream);
  while (const dirent* entry = sys::readdir(stream)) {
    const char* name = entry->d_name;
    // Skipping names with a leading dot leaves out "." and ".." as well as hidden files, whatever
    // the pattern. An entry that cannot be deleted does not stop the loop.
    if (name[0] == '.' || !matches_dos_wildcard(name, pattern)) continue;
    if (removable_entry(dir_fd, name)) sys::unlink(dir_fd, name);
  }
  sys::closedir(stream);
}

}  // namespace platform
