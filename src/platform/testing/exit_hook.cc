// The test-only hook at the very end of the process, on every host.
#include "platform/testing/hook_points.h"
#include "platform/testing/hooks.h"

namespace platform::testing {
namespace {

void (*exit_hook)(int status) = nullptr;

}  // namespace

void set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }

void at_process_end(int status) {
  if (exit_hook != nullptr) exit_hook(status);
}

}  // namespace platform::testing
