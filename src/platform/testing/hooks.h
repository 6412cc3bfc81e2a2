// Test-only control of the platform layer, for test programs that link its test variant
// (codlgen_platform_testing): make system calls fail, learn whether it did, raise a signal at
// a chosen safe point, and take over the very end of the process. No installed program holds any
// of it.
//
// The system calls are those of the POSIX layer, named as in its list
// (posix/system_calls-posix.h): "open", "read", "close", "rename", "spawn" (the start of a
// child), "sigaction" and the rest; fail_call and observe_calls exist on POSIX hosts only. The interrupt raise and
// the exit hook exist on every host.
#pragma once

namespace platform::testing {

// From now on, the nth call (1 for the next one) of system call op fails with the error number
// error (EIO when error is 0); the calls after it succeed again. False for an unknown call, a
// call that cannot fail (one that ends the process), or an nth below 1.
bool fail_call(const char* op, int nth, int error);

// True once every failure planned since the last reset has happened (a run may need two, each of
// another call).
bool planned_failure_happened();

// From now on observer hears of every system call before it is made (POSIX hosts only): the
// call's name and the path it names (the target of a link or a rename; null for a call on a
// descriptor). Null stops it.
void observe_calls(void (*observer)(const char* op, const char* path));

// Forgets every planned failure.
void reset();

// Raises the signal within the process at the nth call of interrupt_point from now on (1 for the
// next one), as if it arrived just before that point.
void raise_at_interrupt_point(int signal_number, int nth);

// Called by exit_process with the status, after the exit handlers and the close of every stream,
// in place of the end of the process: the process ends when the hook returns, and a hook that
// does not return (that throws, say) keeps it alive. Null restores the plain end.
void set_exit_hook(void (*hook)(int status));

}  // namespace platform::testing
