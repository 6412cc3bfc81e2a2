// codlgen with one injected failure, for tests only: CODLGEN_FAULT=op:nth:errno makes the nth call
// of that platform operation fail with that error number (platform/testing/hooks.h). With "@NAME"
// after it, the calls are counted from the first call that names a path ending in NAME (the open
// of a file, say), so that a plan can pick one file's calls. At the very end of the process,
// after codlgen's own exit handlers, it says on the error stream whether the planned failure
// happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

namespace {

char op[16];
int nth = 0;
int error = 0;
char after_path[64];

void report_whether_reached(int) {
  bool reached = platform::testing::planned_failure_happened();
  std::fprintf(stderr, "[fault-probe] %s\n", reached ? "reached" : "not reached");
  std::fflush(stderr);
}

bool ends_with(const char* text, const char* end) {
  size_t length = std::strlen(text), end_length = std::strlen(end);
  return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// Arms the plan at the first call that names the path.
void arm_after_path(const char*, const char* path) {
  if (path == nullptr || !ends_with(path, after_path)) return;
  platform::testing::observe_calls(nullptr);
  platform::testing::fail_call(op, nth, error);
}

void arm_from_environment() {
  const char* plan = std::getenv("CODLGEN_FAULT");
  if (!plan) return;
  int fields = std::sscanf(plan, "%15[a-z0-9]:%d:%d@%63s", op, &nth, &error, after_path);
  if (fields < 3 || !platform::testing::fail_call(op, nth, error)) {
    std::fprintf(stderr, "[fault-probe] bad plan %s\n", plan);
    std::exit(99);
  }
  if (fields == 4) {
    platform::testing::reset();
    platform::testing::observe_calls(arm_after_path);
  }
  platform::testing::set_exit_hook(report_whether_reached);
}

}  // namespace

int main(int argc, char* argv[]) {
  arm_from_environment();
  run_codlgen(argc, argv);
}
