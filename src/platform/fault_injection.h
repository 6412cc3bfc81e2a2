// Test-only control of the layer's system calls: make one call of an operation fail.
//
// Operations are named as the calls: "open", "read", "write", "close", "rename", "unlink",
// "link", "mkdir", "rmdir" and "spawn" (the start of a child).
#pragma once

namespace platform::testing {

// From now on, the nth call (1 for the next one) of operation op fails with the error number
// error (EIO when error is 0); the calls after it succeed again. False for an unknown operation
// or an nth below 1.
bool fail_call(const char* op, int nth, int error);

// Forgets every planned failure.
void reset();

}  // namespace platform::testing
