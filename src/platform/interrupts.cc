// Interrupts, the part every host shares: the action at the safe points and the end of the process
// for an interrupt. How interrupts are recorded and how the process finally ends are the host's
// (posix/interrupts-posix.cc, win32/interrupts-win32.cc).
#include "platform/interrupts.h"

#include <csignal>
#include <cstdio>

#include "platform/host_interrupts.h"
#include "platform/platform.h"
#include "platform/testing/hook_points.h"

namespace platform {
namespace {

void (*interrupt_action)() = nullptr;
bool action_started = false;
// Set once the process is ending for an interrupt; read by the last exit handler.
int ending_signal = 0;

// The last exit handler: after everything else is cleaned up, the message, then the end by the
// same signal, so that the parent sees how the run ended.
void finish_interrupted_exit() {
  if (ending_signal == 0) return;
  write_err("Error: interrupted\n");
  std::fflush(stderr);
  end_process_by_signal(ending_signal);
}

}  // namespace

void catch_interrupts(void (*act)()) {
  interrupt_action = act;
  register_exit_handler(finish_interrupted_exit);
  record_host_interrupts();
}

void interrupt_point() {
  if constexpr (TEST_HOOKS) testing::at_interrupt_point();
  if (pending_interrupt() == 0 || action_started || interrupt_action == nullptr) return;
  action_started = true;
  interrupt_action();
}

void end_by_interrupt() {
  int pending = pending_interrupt();
  ending_signal = pending != 0 ? pending : SIGINT;
  exit_process(-1);
}

}  // namespace platform
