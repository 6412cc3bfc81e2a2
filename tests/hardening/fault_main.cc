// codlgen with injected failures, for tests only: CODLGEN_FAULT=op:nth:errno makes the nth call
// of that platform operation fail with that error number (platform/testing/hooks.h); plans for
// several operations, each another, stand one after another with commas between them
// ("link:1:1,rename:2:5"). At the very end of the process, after codlgen's own exit handlers, it
// says on the error stream whether every planned failure happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

namespace {

void report_whether_reached(int) {
  bool reached = platform::testing::planned_failure_happened();
  std::fprintf(stderr, "[fault-probe] %s\n", reached ? "reached" : "not reached");
  std::fflush(stderr);
}

[[noreturn]] void refuse(const char* plans) {
  std::fprintf(stderr, "[fault-probe] bad plan %s\n", plans);
  std::exit(99);
}

void arm_from_environment() {
  const char* plans = std::getenv("CODLGEN_FAULT");
  if (!plans) return;
  constexpr int most_plans = 4;
  char ops[most_plans][16];
  int count = 0;
  for (const char* plan = plans; plan != nullptr; plan = std::strchr(plan, ',')) {
    if (plan != plans) ++plan;
    int nth = 0, error = 0, length = 0;
    if (count == most_plans || std::sscanf(plan, "%15[a-z0-9]:%d:%d%n", ops[count], &nth, &error, &length) != 3 ||
        (plan[length] != ',' && plan[length] != '\0'))
      refuse(plans);
    // One plan a call: a second would replace the first.
    for (int i = 0; i < count; ++i)
      if (std::strcmp(ops[i], ops[count]) == 0) refuse(plans);
    if (!platform::testing::fail_call(ops[count], nth, error)) refuse(plans);
    ++count;
  }
  platform::testing::set_exit_hook(report_whether_reached);
}

}  // namespace

int main(int argc, char* argv[]) {
  arm_from_environment();
  run_codlgen(argc, argv);
}
