// The wrappers of the system-call list (system_calls-posix.h). In the test variant of the layer
// each one first asks whether a failure is planned for it; in the variant the installed programs
// link, a wrapper is the call alone.
#include "platform/posix/system_calls-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/child_signals-posix.h"
#include "platform/testing/hook_points.h"

namespace platform::sys {
namespace {

enum class Failure { fails_with, fails_after_call, fails_with_errno };

// Starts a child the way posix_spawn would, and ties its life to codlgen's: on Linux the kernel
// kills it (PR_SET_PDEATHSIG) when codlgen ends, however it ends. Between vfork and exec the child
// shares codlgen's memory, so it makes system calls only, and with every signal blocked until the
// recorded ones are back at their defaults: a handler of codlgen's must not run in the child.
// Returns 0 or the error number (also left in errno) of a start that failed.
int spawn_child(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  sigset_t all, before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  const sigset_t& defaults = child_default_signals();
  [[maybe_unused]] const pid_t parent = ::getpid();
  volatile int start_error = 0;  // set by the child, which runs in this frame's memory
  pid_t child = ::vfork();
  if (child == 0) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
      if (sigismember(&defaults, signal_number) == 1) ::sigaction(signal_number, &plain, nullptr);
#ifdef __linux__
    // Should codlgen have ended before this was arranged, the program does not start at all.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 || ::getppid() != parent) {
      start_error = ECHILD;
      ::_exit(127);
    }
#endif
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::execve(path, argv, envp);
    start_error = errno;
    ::_exit(127);
  }
  int error = child < 0 ? errno : start_error;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (child > 0 && error != 0) ::waitpid(child, nullptr, 0);
  if (error != 0) {
    errno = error;
    return error;
  }
  *pid = child;
  return 0;
}

template <Failure failure, typename Result, typename HostCall>
Result through_table(SystemCall call, const char* path, Result failed, HostCall host_call) {
  if constexpr (TEST_HOOKS) {
    testing::at_system_call(call, path);
    if (testing::planned_failure_now(call)) {
      if constexpr (failure == Failure::fails_after_call) {
        int planned_error = errno;
        host_call();
        errno = planned_error;
      }
      if constexpr (failure == Failure::fails_with_errno) return errno;
      return failed;
    }
  }
  return host_call();
}

}  // namespace

#define PLATFORM_SYSTEM_CALL_DEFINITION(name, result, parameters, host_call, failure, failed, named) \
  result name parameters {                                                                          \
    return through_table<Failure::failure, result>(SystemCall::name, named, failed,                 \
                                                   [&]() -> result { return host_call; });          \
  }
#define PLATFORM_ENDING_CALL_DEFINITION(name, parameters, host_call) \
  void name parameters { host_call; }
PLATFORM_POSIX_SYSTEM_CALLS(PLATFORM_SYSTEM_CALL_DEFINITION, PLATFORM_ENDING_CALL_DEFINITION)
#undef PLATFORM_SYSTEM_CALL_DEFINITION
#undef PLATFORM_ENDING_CALL_DEFINITION

}  // namespace platform::sys
