// Test-only control of the layer: make one system call fail, learn whether it did, and take over
// the very end of the process.
//
// The system calls are those of the POSIX layer (posix/system_calls-posix.h), named as the calls:
// "open", "openat", "read", "write", "close", "lseek", "fstat", "fcntl", "dup2", "fchmod",
// "flock", "fsync", "stat", "lstat", "fstatat", "access", "chdir", "mkdir", "rmdir", "link",
// "rename", "unlink", "opendir", "fdopendir", "readdir", "closedir", "spawn" (the start of a
// child) and "waitpid". The exit hook exists on every host.
#pragma once

namespace platform::testing {

// From now on, the nth call (1 for the next one) of operation op fails with the error number
// error (EIO when error is 0); the calls after it succeed again. False for an unknown operation
// or an nth below 1.
bool fail_call(const char* op, int nth, int error);

// True once the failure planned by the last fail_call has happened.
bool planned_failure_happened();

// From now on observer hears of every system call before it is made: the call's name and the path
// it names (the target of link and rename; null for a call on a descriptor). Null stops it.
void observe_calls(void (*observer)(const char* op, const char* path));

// Forgets every planned failure.
void reset();

// Called by exit_process with the status, after the exit handlers and the close of every stream,
// in place of the end of the process: the process ends when the hook returns, and a hook that
// does not return (that throws, say) keeps it alive. Null restores the plain end.
void set_exit_hook(void (*hook)(int status));

}  // namespace platform::testing
