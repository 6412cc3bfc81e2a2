// Standard output, the error stream and the devices "NUL" and "CON".
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "platform/interrupts.h"
#include "platform/platform.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

bool on_null = false;

// The standard output the program was started with, kept (close-on-exec) for "CON" on a host
// where the process has no controlling terminal; -1 until the first reopen takes it.
int original_stdout = -1;
bool original_taken = false;

void keep_original_stdout() {
  if (original_taken) return;
  original_taken = true;
  original_stdout = sys::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

// Opens the device's host file; for "CON" without a terminal, a copy of the original output.
int open_device(const char* device) {
  if (strcmp(device, "NUL") == 0) return sys::open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
  int fd = sys::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
  if (fd >= 0 || original_stdout < 0) return fd;
  return sys::fcntl(original_stdout, F_DUPFD_CLOEXEC, 3);
}

// Puts fd in the place of standard output; dup2 leaves descriptor 1 inheritable. When the
// program was started without a standard output, the device may have landed on 1 already.
bool move_to_stdout(int fd) {
  if (fd == STDOUT_FILENO) return sys::fcntl(fd, F_SETFD, 0) == 0;
  int result;
  do {
    result = sys::dup2(fd, STDOUT_FILENO);
  } while (result < 0 && errno == EINTR);
  sys::close(fd);
  return result >= 0;
}

// After an interrupt nothing waits for standard output (a pipe that nobody reads, a terminal
// stopped with Ctrl-S). What was printed before is still written, as far as it goes at once: the
// descriptor does not block for that one flush. Then standard output goes to the null device, with
// whatever is printed after.
bool output_dropped = false;

bool drop_output_after_interrupt() {
  if (output_dropped || pending_interrupt() == 0) return output_dropped;
  output_dropped = true;
  int flags = sys::fcntl(STDOUT_FILENO, F_GETFL, 0);
  bool switched = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                  sys::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0;
  fflush(stdout);
  if (switched) sys::fcntl(STDOUT_FILENO, F_SETFL, flags);
  int null_device = sys::open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
  if (null_device >= 0) move_to_stdout(null_device);
  clearerr(stdout);
  return true;
}

}  // namespace

void fill_closed_standard_streams() {
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
    if (sys::fcntl(standard, F_GETFD, 0) >= 0 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so the lowest free one is this one.
    int null_device = sys::open("/dev/null", O_RDWR, 0);
    if (null_device >= 0 && null_device != standard) {
      sys::dup2(null_device, standard);
      sys::close(null_device);
    }
  }
}

void flush_out() {
  drop_output_after_interrupt();
  fflush(stdout);
}

void print_out(const char* format, ...) {
  drop_output_after_interrupt();
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stdout, format, arguments);
  va_end(arguments);
}

void print_err(const char* format, ...) {
  flush_out();
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fflush(stderr);
}

void write_err(const char* text) {
  flush_out();
  fputs(text, stderr);
  fflush(stderr);
}

bool reopen_stdout(const char* device) {
  bool null_device = strcmp(device, "NUL") == 0;
  if (!null_device && strcmp(device, "CON") != 0) return false;
  // After an interrupt, standard output stays on the null device.
  if (drop_output_after_interrupt()) return true;
  flush_out();
  keep_original_stdout();
  int fd = open_device(device);
  if (fd < 0 || !move_to_stdout(fd)) return false;
  clearerr(stdout);
  on_null = null_device;
  return true;
}

bool stdout_on_null() { return on_null; }

}  // namespace platform
