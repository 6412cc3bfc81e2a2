// The lock on the current directory: flock on the directory itself, which exists before the run
// makes anything in it and after the run has removed it all.
#include "platform/directory_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

// A descriptor at 0, 1 or 2 would stand in for a standard stream (when the program was started
// without one), and a child would get it as such; the lock's descriptor is moved above them.
int above_standard_streams(int fd) {
  if (fd > 2) return fd;
  int moved = sys::fcntl(fd, F_DUPFD, 3);
  int error = errno;
  sys::close(fd);
  errno = error;
  return moved;
}

}  // namespace

DirectoryLock lock_current_directory() {
  // Not close-on-exec: every child inherits the descriptor, and with it the lock, so the lock
  // lasts until the last program of the run has ended, even when codlgen itself was killed.
  int fd = sys::open(".", O_RDONLY | O_DIRECTORY | O_NOCTTY, 0);
  if (fd >= 0) fd = above_standard_streams(fd);
  if (fd < 0) return DirectoryLock::unavailable;
  // The descriptor stays open for the life of the process.
  if (sys::flock(fd, LOCK_EX | LOCK_NB) == 0) return DirectoryLock::held;
  int error = errno;
  sys::close(fd);
  return error == EWOULDBLOCK ? DirectoryLock::taken : DirectoryLock::unavailable;
}

}  // namespace platform
