#include "mapped_digest.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <algorithm>

namespace codldiff {
namespace {

// Large enough that the requests cost nothing beside the CRC; small enough that the pages of a
// window are mapped at once (MAP_POPULATE) without holding much of a long file mapped.
constexpr long long window_size = 2 << 20;

sigjmp_buf* window_exit = nullptr;

void leave_window(int) { siglongjmp(*window_exit, 1); }

// While it lives, SIGBUS leaves the window being read instead of ending the process.
class BusErrorsCaught {
 public:
  BusErrorsCaught() {
    struct sigaction leave {};
    leave.sa_handler = leave_window;
    sigemptyset(&leave.sa_mask);
    sigaction(SIGBUS, &leave, &saved_);
  }
  ~BusErrorsCaught() { sigaction(SIGBUS, &saved_, nullptr); }
  BusErrorsCaught(const BusErrorsCaught&) = delete;
  BusErrorsCaught& operator=(const BusErrorsCaught&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

bool add_mapped_window(DigestSum& sum, const void* window, size_t size) {
  BusErrorsCaught caught;
  // Between here and the end of digest_add nothing needs cleaning up, so the jump out of the
  // signal handler leaves nothing half done.
  sigjmp_buf exit;
  if (sigsetjmp(exit, 1) != 0) {
    window_exit = nullptr;
    return false;
  }
  window_exit = &exit;
  digest_add(sum, window, size);
  window_exit = nullptr;
  return true;
}

std::optional<std::string> mapped_digest(int fd, long long length) {
  DigestSum sum = digest_begin();
  for (long long offset = 0; offset < length; offset += window_size) {
    size_t size = static_cast<size_t>(std::min(window_size, length - offset));
    void* window = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, static_cast<off_t>(offset));
    if (window == MAP_FAILED) return std::nullopt;
    bool whole = add_mapped_window(sum, window, size);
    munmap(window, size);
    if (!whole) return std::string();
  }
  return std::string(digest_end(sum));
}

}  // namespace codldiff
