// codlgen that ends itself by SIGKILL before the nth system call of the platform layer, for tests
// only: CODLGEN_KILL_AT_CALL=N counts every call of the layer's system-call table, whatever its
// name, and raises SIGKILL in place of the Nth, as a power loss or the OOM killer could end the
// run there. CODLGEN_CALL_TRACE=FILE appends every call to FILE first ("N NAME PATH"), so that a
// test learns how many calls a run makes and which one each N is.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

namespace {

long kill_at = 0;
long calls = 0;
int trace_fd = -1;

void on_call(const char* op, const char* path) {
  ++calls;
  if (trace_fd >= 0) {
    char line[4200];
    int length = std::snprintf(line, sizeof line, "%ld %s %s\n", calls, op, path ? path : "-");
    if (length > 0) {
      ssize_t ignored = write(trace_fd, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
      (void)ignored;
    }
  }
  if (calls == kill_at) raise(SIGKILL);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const char* at = std::getenv("CODLGEN_KILL_AT_CALL")) kill_at = std::atol(at);
  if (const char* trace = std::getenv("CODLGEN_CALL_TRACE"))
    trace_fd = open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (kill_at > 0 || trace_fd >= 0) platform::testing::observe_calls(on_call);
  run_codlgen(argc, argv);
}
