// codlgen with one injected failure, for tests only: CODLGEN_FAULT=op:nth:errno makes the nth call
// of that platform operation fail with that error number (platform/testing/hooks.h). At the very
// end of the process, after codlgen's own exit handlers, it says on the error stream whether the
// planned failure happened.
#include <cstdio>
#include <cstdlib>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

namespace {

void report_whether_reached(int) {
  bool reached = platform::testing::planned_failure_happened();
  std::fprintf(stderr, "[fault-probe] %s\n", reached ? "reached" : "not reached");
  std::fflush(stderr);
}

void arm_from_environment() {
  const char* plan = std::getenv("CODLGEN_FAULT");
  if (!plan) return;
  char op[16];
  int nth = 0;
  int error = 0;
  if (std::sscanf(plan, "%15[a-z0-9]:%d:%d", op, &nth, &error) != 3 ||
      !platform::testing::fail_call(op, nth, error)) {
    std::fprintf(stderr, "[fault-probe] bad plan %s\n", plan);
    std::exit(99);
  }
  platform::testing::set_exit_hook(report_whether_reached);
}

}  // namespace

int main(int argc, char* argv[]) {
  arm_from_environment();
  run_codlgen(argc, argv);
}
