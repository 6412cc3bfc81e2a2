// The exit-handler registry, the normal end of the process and the environment.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/testing/hook_points.h"

namespace platform {
namespace {

constexpr int exit_handler_slots = 32;

void (*exit_handlers[exit_handler_slots])();
int exit_handler_count = 0;

// Each handler leaves the registry before it runs, so a handler that ends the process itself
// cannot run twice.
void run_exit_handlers() {
  while (exit_handler_count > 0) exit_handlers[--exit_handler_count]();
}

// A process that ends without exit_process (main returning, a plain exit) still runs the
// handlers and then closes the streams. Registered before main runs, so it comes after whatever
// else the C runtime is asked to run at exit.
void finish_at_exit() {
  run_exit_handlers();
  close_all_streams();
}

struct AtExitRegistration {
  AtExitRegistration() { std::atexit(finish_at_exit); }
} at_exit_registration;

}  // namespace

int register_exit_handler(void (*handler)()) {
  if (exit_handler_count == exit_handler_slots) return 1;
  exit_handlers[exit_handler_count++] = handler;
  return 0;
}

void exit_process(int status) {
  run_exit_handlers();
  close_all_streams();
  std::fflush(stdout);
  std::fflush(stderr);
  if constexpr (TEST_HOOKS) testing::at_process_end(status);
  // A Windows parent sees all 32 bits of an exit code; the system's statuses are DOS ones.
  std::exit(status & 0xFF);
}

const char* get_env(const char* name) { return std::getenv(name); }

}  // namespace platform
