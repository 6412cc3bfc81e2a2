// A test's view of every system call of the POSIX layer, before the call is made.
#include "platform/posix/system_calls-posix.h"
#include "platform/testing/hooks.h"

namespace platform::testing {
namespace {

void (*call_observer)(const char* op, const char* path) = nullptr;

}  // namespace

void observe_calls(void (*observer)(const char* op, const char* path)) { call_observer = observer; }

void at_system_call(sys::SystemCall call, const char* path) {
  if (call_observer != nullptr) call_observer(sys::SYSTEM_CALLS[static_cast<int>(call)].name, path);
}

}  // namespace platform::testing
