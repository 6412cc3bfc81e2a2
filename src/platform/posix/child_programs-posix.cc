// Starting a program file straight through exec (never a shell) and waiting for it. The child
// ends with codlgen (system_calls-posix.cc), and an interrupt never leaves the run waiting for it:
// the child gets the same signal, and, should it not end within a grace period, SIGKILL.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/interrupts.h"
#include "platform/posix/child_signals-posix.h"
#include "platform/posix/host_path-posix.h"
#include "platform/platform.h"
#include "platform/posix/system_calls-posix.h"

extern char** environ;

namespace platform {
namespace {

// How long a child may take to end after it was handed an interrupt, in steps of 100 ms: long
// enough for a stand-in to end its tool and remove its private directory.
constexpr int GRACE_STEPS = 100;
constexpr timespec STEP{0, 100 * 1000 * 1000};

ChildOutcome outcome(ChildOutcome::Kind kind, int code) { return ChildOutcome{kind, code}; }

// Hands a pending interrupt on to the child, once; after the grace period, SIGKILL. Returns the
// steps left, negative before anything was handed on. SIGQUIT goes on as SIGTERM, as which the
// run takes it: its default action would leave a core dump of the child behind.
int act_on_interrupt(pid_t child, int steps_left) {
  if (steps_left < 0) {
    int signal_number = pending_interrupt();
    if (signal_number == 0) return steps_left;
    sys::kill(child, signal_number == SIGQUIT ? SIGTERM : signal_number);
    return GRACE_STEPS;
  }
  if (steps_left == 0) {
    sys::kill(child, SIGKILL);
    return 0;
  }
  return steps_left - 1;
}

// Waits until the child has ended, without reaping it. Interrupts are held back but while the
// poll waits, which lets them in and returns: none can slip in between the check and the wait.
// False when the child cannot be watched this way (a kernel without pidfd_open, a poll that
// fails), and the plain wait is left to do it.
bool wait_until_ended(pid_t child) {
  int watch = sys::pidfd_open(child);
  if (watch < 0) return false;
  sigset_t before;
  sys::sigprocmask(SIG_BLOCK, &interrupt_signals(), &before);
  int steps_left = -1;
  int ready;
  do {
    steps_left = act_on_interrupt(child, steps_left);
    pollfd ended{watch, POLLIN, 0};
    ready = sys::ppoll(&ended, 1, steps_left < 0 ? nullptr : &STEP, &before);
  } while (ready == 0 || (ready < 0 && errno == EINTR));
  sys::sigprocmask(SIG_SETMASK, &before, nullptr);
  sys::close(watch);
  return ready > 0;
}

// Without a process descriptor the interrupt is acted on when it breaks into the wait.
bool wait_plainly(pid_t child, int& status) {
  for (int steps_left = -1;;) {
    pid_t waited = sys::waitpid(child, &status, steps_left < 0 ? 0 : WNOHANG);
    if (waited == child) return true;
    if (waited < 0 && errno != EINTR) return false;
    steps_left = act_on_interrupt(child, steps_left);
    if (waited == 0) sys::nanosleep(&STEP);
  }
}

bool reap(pid_t child, int& status) {
  pid_t waited;
  do {
    waited = sys::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == child;
}

ChildOutcome wait_for(pid_t child) {
  int status = 0;
  bool reaped = wait_until_ended(child) ? reap(child, status) : wait_plainly(child, status);
  if (!reaped) return outcome(ChildOutcome::exec_refused, 0);
  if (WIFSIGNALED(status)) return outcome(ChildOutcome::signalled, WTERMSIG(status));
  return outcome(ChildOutcome::exited, WEXITSTATUS(status));
}

}  // namespace

ChildOutcome run_program(const char* path, const char* const argv[]) {
  HostPath host;
  if (!to_host_path(path, host) || !is_program_host_file(host.text))
    return outcome(ChildOutcome::not_found, 0);
  flush_out();
  pid_t child;
  // The file was there and executable: an error now means exec would not load it.
  if (sys::spawn(&child, host.text, const_cast<char* const*>(argv), environ) != 0)
    return outcome(ChildOutcome::exec_refused, 0);
  return wait_for(child);
}

}  // namespace platform
