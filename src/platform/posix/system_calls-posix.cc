// The wrappers of the system-call list (system_calls-posix.h). In the test variant of the layer
// each one first asks whether a failure is planned for it; in the variant the installed programs
// link, a wrapper is the call alone.
#include "platform/posix/system_calls-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/child_signals-posix.h"
#include "platform/testing/hook_points.h"

namespace platform::sys {
namespace {

enum class Failure { fails_with, fails_after_call, fails_with_errno };

int spawn_child(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  int error = ::posix_spawn(pid, path, nullptr, child_spawn_attributes(), argv, envp);
  if (error != 0) errno = error;
  return error;
}

template <Failure failure, typename Result, typename HostCall>
Result through_table(SystemCall call, Result failed, HostCall host_call) {
  if constexpr (TEST_HOOKS) {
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

#define PLATFORM_SYSTEM_CALL_DEFINITION(name, result, parameters, host_call, failure, failed) \
  result name parameters {                                                                   \
    return through_table<Failure::failure, result>(SystemCall::name, failed,                 \
                                                   [&]() -> result { return host_call; });   \
  }
#define PLATFORM_ENDING_CALL_DEFINITION(name, parameters, host_call) \
  void name parameters { host_call; }
PLATFORM_POSIX_SYSTEM_CALLS(PLATFORM_SYSTEM_CALL_DEFINITION, PLATFORM_ENDING_CALL_DEFINITION)
#undef PLATFORM_SYSTEM_CALL_DEFINITION
#undef PLATFORM_ENDING_CALL_DEFINITION

}  // namespace platform::sys
