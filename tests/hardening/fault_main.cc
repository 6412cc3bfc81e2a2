// codlgen with injected failures, for tests only: CODLGEN_FAULT=op:nth:errno makes the nth call
// of that platform operation fail with that error number (platform/testing/hooks.h); plans for
// several operations, each another, stand one after another with commas between them
// ("link:1:1,rename:2:5"). With "@NAME" after them, the calls are counted from the first call
// that names a path ending in NAME (the open of a file, say), so that a plan can pick one file's
// calls. At the very end of the process, after codlgen's own exit handlers, it says on the error
// stream whether every planned failure happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

namespace {

constexpr int most_plans = 4;

struct Plan {
  char op[16];
  int nth;
  int error;
};

Plan plans[most_plans];
int plan_count = 0;
char after_path[64];

void report_whether_reached(int) {
  bool reached = platform::testing::planned_failure_happened();
  std::fprintf(stderr, "[fault-probe] %s\n", reached ? "reached" : "not reached");
  std::fflush(stderr);
}

[[noreturn]] void refuse(const char* text) {
  std::fprintf(stderr, "[fault-probe] bad plan %s\n", text);
  std::exit(99);
}

bool arm_plans() {
  for (int i = 0; i < plan_count; ++i)
    if (!platform::testing::fail_call(plans[i].op, plans[i].nth, plans[i].error)) return false;
  return true;
}

bool ends_with(const char* text, const char* end) {
  size_t length = std::strlen(text), end_length = std::strlen(end);
  return length >= end_length && std::strcmp(text + length - end_length, end) == 0;
}

// Arms the plans at the first call that names the path.
void arm_after_path(const char*, const char* path) {
  if (path == nullptr || !ends_with(path, after_path)) return;
  platform::testing::observe_calls(nullptr);
  arm_plans();
}

void read_plans(const char* text) {
  char list[256];
  if (std::strlen(text) >= sizeof list) refuse(text);
  std::strcpy(list, text);
  if (char* at = std::strchr(list, '@')) {
    *at = '\0';
    if (std::strlen(at + 1) == 0 || std::strlen(at + 1) >= sizeof after_path) refuse(text);
    std::strcpy(after_path, at + 1);
  }
  for (const char* plan = list; plan != nullptr; plan = std::strchr(plan, ',')) {
    if (plan != list) ++plan;
    Plan& next = plans[plan_count];
    int length = 0;
    if (plan_count == most_plans ||
        std::sscanf(plan, "%15[a-z0-9]:%d:%d%n", next.op, &next.nth, &next.error, &length) != 3 ||
        (plan[length] != ',' && plan[length] != '\0'))
      refuse(text);
    // One plan a call: a second would replace the first.
    for (int i = 0; i < plan_count; ++i)
      if (std::strcmp(plans[i].op, next.op) == 0) refuse(text);
    ++plan_count;
  }
}

void arm_from_environment() {
  const char* text = std::getenv("CODLGEN_FAULT");
  if (!text) return;
  read_plans(text);
  if (!arm_plans()) refuse(text);
  if (after_path[0] != '\0') {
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
