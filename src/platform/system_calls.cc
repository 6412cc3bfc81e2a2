/*
 * Routes each system call of the layer through one table, where a test can plan a failure. A
 * wrapper first asks planned_failure whether this call is the one to fail; if not, it calls
 * through the table's current pointer, converted back to the function's own type. fail_call and
 * reset at the end change that same table, so a plan counts calls from the whole process, not from
 * one caller.
 */
#include "platform/system_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/child_signals.h"
#include "platform/fault_injection.h"

namespace platform::sys {
namespace {

// A function pointer of any type; each entry is converted back to its own type before a call.
using AnyCall = void (*)();

struct SystemCall {
  const char* name;
  // The wrappers call through this pointer; reset copies standard back into it.
  AnyCall current;
  AnyCall standard;
  int calls_until_failure;  // 0: no failure planned
  int failure_error;
};

// The host's open is variadic; this fixed signature gives the table a plain type to convert to and
// from.
int host_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int host_rename(const char* from, const char* to, unsigned flags) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int host_unlink(int dir_fd, const char* path) { return ::unlinkat(dir_fd, path, 0); }

// Null file actions leave the child every descriptor that is not marked close-on-exec.
int host_spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  return ::posix_spawn(pid, path, nullptr, child_spawn_attributes(), argv, envp);
}

template <typename F>
constexpr AnyCall any(F* function) {
  return reinterpret_cast<AnyCall>(function);
}

// The order must match the entries of calls: wrappers find an entry by this index, fail_call by
// its name. call_count stays last, as it sizes the table.
enum CallIndex {
  open_call,
  read_call,
  write_call,
  close_call,
  rename_call,
  unlink_call,
  link_call,
  mkdir_call,
  rmdir_call,
  spawn_call,
  call_count
};

#define SYSTEM_CALL(name, function) \
  { name, any(function), any(function), 0, 0 }
SystemCall calls[call_count] = {
    SYSTEM_CALL("open", &host_open),     SYSTEM_CALL("read", &::read),
    SYSTEM_CALL("write", &::write),      SYSTEM_CALL("close", &::close),
    SYSTEM_CALL("rename", &host_rename), SYSTEM_CALL("unlink", &host_unlink),
    SYSTEM_CALL("link", &::link),
    SYSTEM_CALL("mkdir", &::mkdir),      SYSTEM_CALL("rmdir", &::rmdir),
    SYSTEM_CALL("spawn", &host_spawn),
};
#undef SYSTEM_CALL

// True when this call is the one planned to fail; errno is then set.
bool planned_failure(CallIndex index) {
  SystemCall& call = calls[index];
  // With a plan of 3, two calls count down to 2 and 1 and go through; the third reaches 0 and
  // fails. The 0 then means no plan, so later calls succeed.
  if (call.calls_until_failure == 0) return false;
  if (--call.calls_until_failure > 0) return false;
  errno = call.failure_error;
  return true;
}

// F must be the type the entry was stored with; the cast checks nothing, and a call through
// another type is undefined.
template <typename F>
F* current(CallIndex index) {
  return reinterpret_cast<F*>(calls[index].current);
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  if (planned_failure(open_call)) return -1;
  return current<decltype(host_open)>(open_call)(path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (planned_failure(read_call)) return -1;
  return current<decltype(::read)>(read_call)(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (planned_failure(write_call)) return -1;
  return current<decltype(::write)>(write_call)(fd, buffer, count);
}

int close(int fd) {
  // A close that fails by injection still releases the descriptor, as a real failing close does.
  if (planned_failure(close_call)) {
    // The real close may overwrite errno, so the planned number is kept across it.
    int error = errno;
    current<decltype(::close)>(close_call)(fd);
    errno = error;
    return -1;
  }
  return current<decltype(::close)>(close_call)(fd);
}

int rename(const char* from, const char* to, unsigned flags) {
  if (planned_failure(rename_call)) return -1;
  return current<decltype(host_rename)>(rename_call)(from, to, flags);
}

int unlink(int dir_fd, const char* path) {
  if (planned_failure(unlink_call)) return -1;
  return current<decltype(host_unlink)>(unlink_call)(dir_fd, path);
}

int link(const char* existing, const char* new_name) {
  if (planned_failure(link_call)) return -1;
  return current<decltype(::link)>(link_call)(existing, new_name);
}

int mkdir(const char* path, mode_t mode) {
  if (planned_failure(mkdir_call)) return -1;
  return current<decltype(::mkdir)>(mkdir_call)(path, mode);
}

int rmdir(const char* path) {
  if (planned_failure(rmdir_call)) return -1;
  return current<decltype(::rmdir)>(rmdir_call)(path);
}

int spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  // posix_spawn reports failure by returning the error number, not -1; planned_failure has just
  // put that number in errno.
  if (planned_failure(spawn_call)) return errno;
  int error = current<decltype(host_spawn)>(spawn_call)(pid, path, argv, envp);
  if (error != 0) errno = error;
  return error;
}

}  // namespace platform::sys

namespace platform::testing {

// A second plan for the same call replaces the first, while plans for different calls count down
// independently.
bool fail_call(const char* op, int nth, int error) {
  if (nth < 1) return false;
  for (auto& call : sys::calls) {
    if (strcmp(call.name, op) == 0) {
      call.calls_until_failure = nth;
      // A failure must carry an error number, or the caller would take it for success.
      call.failure_error = error != 0 ? error : EIO;
      return true;
    }
  }
  return false;
}

// Also drops plans that have not fired yet, so they cannot strike a later test.
void reset() {
  for (auto& call : sys::calls) {
    call.current = call.standard;
    call.calls_until_failure = 0;
    call.failure_error = 0;
  }
}

}  // namespace platform::testing
