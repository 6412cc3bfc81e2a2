// The exit-handler registry and the normal end of the process.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr int MAX_EXIT_HANDLERS = 32;

void (*exit_handlers[MAX_EXIT_HANDLERS])();
int exit_handler_count = 0;

}  // namespace

int register_exit_handler(void (*handler)()) {
  if (exit_handler_count == MAX_EXIT_HANDLERS) return 1;
  exit_handlers[exit_handler_count++] = handler;
  return 0;
}

void exit_process(int status) {
  // Each handler leaves the registry before it runs, so a handler that ends the process itself
  // cannot run twice.
  while (exit_handler_count > 0) exit_handlers[--exit_handler_count]();
  close_all_streams();
  std::fflush(stdout);
  std::fflush(stderr);
  // A Windows parent sees all 32 bits of an exit code; the system's statuses are DOS ones.
  std::exit(status & 0xFF);
}

}  // namespace platform
