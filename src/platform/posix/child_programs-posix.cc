// Starting a program file straight through exec (never a shell) and waiting for it.
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/host_path-posix.h"
#include "platform/platform.h"
#include "platform/posix/system_calls-posix.h"

extern char** environ;

namespace platform {
namespace {

ChildOutcome outcome(ChildOutcome::Kind kind, int code) { return ChildOutcome{kind, code}; }

ChildOutcome wait_for(pid_t child) {
  int status = 0;
  pid_t waited;
  do {
    waited = sys::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return outcome(ChildOutcome::exec_refused, 0);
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
