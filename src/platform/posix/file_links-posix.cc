/*
 * Gives a file's content a second name, as a hard link or as a separate copy. Both ways first
 * resolve their DOS-style names to host paths. Copies pass through one static buffer, so two must
 * not run at once.
 */
#include "platform/file_links.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/host_path-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

constexpr size_t COPY_PIECE_SIZE = 8192;
char copy_piece[COPY_PIECE_SIZE];

// A write may take fewer bytes than offered, so the rest is offered again; a result of 0 counts as
// failure, or the loop could spin.
bool write_all(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = sys::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool copy_bytes(int source, int target) {
  for (;;) {
    ssize_t arrived = sys::read(source, copy_piece, sizeof copy_piece);
    if (arrived < 0 && errno == EINTR) continue;
    if (arrived < 0) return false;
    if (arrived == 0) return true;
    if (!write_all(target, copy_piece, static_cast<size_t>(arrived))) return false;
  }
}

}  // namespace

bool link_file(const char* existing, const char* new_name) {
  HostPath host_existing, host_new;
  if (!to_host_path(existing, host_existing) || !to_host_path(new_name, host_new)) return false;
  return sys::link(host_existing.text, host_new.text) == 0;
}

bool copy_file(const char* from, const char* to) {
  HostPath host_from, host_to;
  if (!to_host_path(from, host_from) || !to_host_path(to, host_to)) return false;
  // Without waiting: a FIFO put in the file's place is refused below, not waited on in open.
  int source = sys::open(host_from.text, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (source < 0) return false;
  struct stat info;
  if (sys::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
    sys::close(source);
    return false;
  }
  // O_EXCL makes an existing target fail here, so the unlink below can only remove a file this
  // call created.
  int target = sys::open(host_to.text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         info.st_mode & 07777);
  if (target < 0) {
    sys::close(source);
    return false;
  }
  bool copied = copy_bytes(source, target);
  sys::close(source);
  // Close may be the first to report a failed write, so its result decides too.
  if (sys::close(target) != 0) copied = false;
  if (!copied) sys::unlink(AT_FDCWD, host_to.text);
  return copied;
}

}  // namespace platform
