// A delta applier that ends its parent: run as MENDO.EXE, it kills the process that started it
// with SIGKILL when its old-version argument is the member named by KILL_PARENT_ON, and otherwise
// hands the whole command line on to the fake applier at HARDENING_FAKE_TOOL. It stands for a
// run that is interrupted between two deltas (power loss, a killed window).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
  const char* victim = std::getenv("KILL_PARENT_ON");
  if (victim && argc > 1 && std::strcmp(argv[1], victim) == 0) {
    kill(getppid(), SIGKILL);
    return 1;
  }
  const char* tool = std::getenv("HARDENING_FAKE_TOOL");
  if (!tool) return 3;
  execv(tool, argv);
  return 4;
}
