// Runs a test body in a forked child in a new session (so it has no controlling terminal), for
// tests that move the process's own standard output or end the process.
#pragma once

#include <functional>

namespace platformtest {

struct ForkedResult {
  bool exited = false;
  int code = -1;  // the exit code when exited
};

// The body's result becomes the child's exit code; the body may also end the process itself.
ForkedResult run_forked(const std::function<int()>& body);

}  // namespace platformtest
