/*
 * Turns a forked child's wait status into a ForkedResult, whose exited stays false when fork or
 * waitpid fails or a signal ends the child.
 */
#include "forked.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platformtest {

ForkedResult run_forked(const std::function<int()>& body) {
  ForkedResult result;
  pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    setsid();
    // _exit skips the flush of stdio buffers copied from the parent, whose text would otherwise
    // come out twice.
    _exit(body());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.exited = WIFEXITED(status);
  if (result.exited) result.code = WEXITSTATUS(status);
  return result;
}

}  // namespace platformtest
