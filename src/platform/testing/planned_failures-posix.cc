// The planned failures of the POSIX system calls: at most one plan a call, counted down by the
// call's wrapper (posix/system_calls-posix.cc).
#include <errno.h>
#include <string.h>

#include "platform/posix/system_calls-posix.h"
#include "platform/testing/hooks.h"

namespace platform::testing {
namespace {

struct PlannedFailure {
  int calls_until_failure;  // 0: no failure planned
  int failure_error;
};

PlannedFailure plans[static_cast<int>(sys::SystemCall::count)];

bool planned_failure_fired = false;

}  // namespace

bool planned_failure_now(sys::SystemCall call) {
  PlannedFailure& plan = plans[static_cast<int>(call)];
  if (plan.calls_until_failure == 0) return false;
  if (--plan.calls_until_failure > 0) return false;
  errno = plan.failure_error;
  planned_failure_fired = true;
  return true;
}

bool fail_call(const char* op, int nth, int error) {
  if (nth < 1) return false;
  for (int call = 0; call < static_cast<int>(sys::SystemCall::count); ++call) {
    if (strcmp(sys::SYSTEM_CALLS[call].name, op) != 0) continue;
    if (!sys::SYSTEM_CALLS[call].can_fail) return false;
    plans[call].calls_until_failure = nth;
    // A failure must carry an error number, or the caller would take it for success.
    plans[call].failure_error = error != 0 ? error : EIO;
    planned_failure_fired = false;
    return true;
  }
  return false;
}

bool planned_failure_happened() {
  if (!planned_failure_fired) return false;
  for (const PlannedFailure& plan : plans)
    if (plan.calls_until_failure > 0) return false;
  return true;
}

void reset() {
  for (PlannedFailure& plan : plans) plan = PlannedFailure{0, 0};
  planned_failure_fired = false;
}

}  // namespace platform::testing
