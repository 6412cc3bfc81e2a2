// The test-only raise of a signal at a chosen safe point, on every host.
#include <csignal>

#include "platform/testing/hook_points.h"
#include "platform/testing/hooks.h"

namespace platform::testing {
namespace {

int raise_signal = 0;
int points_until_raise = 0;

}  // namespace

void raise_at_interrupt_point(int signal_number, int nth) {
  raise_signal = nth > 0 ? signal_number : 0;
  points_until_raise = nth;
}

void at_interrupt_point() {
  if (raise_signal == 0 || --points_until_raise > 0) return;
  int signal_number = raise_signal;
  raise_signal = 0;
  std::raise(signal_number);
}

}  // namespace platform::testing
