#include "platform/disk_flush.h"

#include <errno.h>
#include <fcntl.h>

#include "platform/posix/host_path-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {

bool flush_to_disk(const char* path) {
  HostPath host;
  if (!to_host_path(path, host)) return false;
  // Read-only is enough for fsync, and opens a directory too; without blocking, whatever the
  // name has become.
  int fd = sys::open(host.text, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return false;
  // EINVAL: the entry, or its file system, offers no flush; there is nothing more to do.
  bool flushed = sys::fsync(fd) == 0 || errno == EINVAL;
  sys::close(fd);
  return flushed;
}

}  // namespace platform
