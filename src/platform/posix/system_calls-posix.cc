#include "platform/posix/system_calls-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fault_injection.h"
#include "platform/posix/child_signals-posix.h"

namespace platform::sys {
namespace {

// The calls by name, in the order of the table below.
enum CallIndex {
  open_call,
  openat_call,
  read_call,
  write_call,
  close_call,
  lseek_call,
  fstat_call,
  fcntl_call,
  dup2_call,
  fchmod_call,
  flock_call,
  fsync_call,
  stat_call,
  lstat_call,
  fstatat_call,
  access_call,
  chdir_call,
  mkdir_call,
  rmdir_call,
  link_call,
  rename_call,
  unlink_call,
  opendir_call,
  fdopendir_call,
  readdir_call,
  closedir_call,
  spawn_call,
  waitpid_call,
  call_count
};

struct PlannedFailure {
  const char* name;
  int calls_until_failure;  // 0: no failure planned
  int failure_error;
};

PlannedFailure plans[call_count] = {
    {"open", 0, 0},     {"openat", 0, 0},  {"read", 0, 0},      {"write", 0, 0},
    {"close", 0, 0},    {"lseek", 0, 0},   {"fstat", 0, 0},     {"fcntl", 0, 0},
    {"dup2", 0, 0},     {"fchmod", 0, 0},  {"flock", 0, 0},     {"fsync", 0, 0},
    {"stat", 0, 0},     {"lstat", 0, 0},   {"fstatat", 0, 0},   {"access", 0, 0},
    {"chdir", 0, 0},    {"mkdir", 0, 0},   {"rmdir", 0, 0},     {"link", 0, 0},
    {"rename", 0, 0},   {"unlink", 0, 0},  {"opendir", 0, 0},   {"fdopendir", 0, 0},
    {"readdir", 0, 0},  {"closedir", 0, 0}, {"spawn", 0, 0},    {"waitpid", 0, 0},
};

bool planned_failure_fired = false;

void (*call_observer)(const char* op, const char* path) = nullptr;

// True when this call is the one planned to fail; errno is then set. An observer hears of every
// call first, with the path it names (null for a call on a descriptor).
bool fails_now(CallIndex index, const char* path = nullptr) {
  if (call_observer != nullptr) call_observer(plans[index].name, path);
  PlannedFailure& plan = plans[index];
  if (plan.calls_until_failure == 0) return false;
  if (--plan.calls_until_failure > 0) return false;
  errno = plan.failure_error;
  planned_failure_fired = true;
  return true;
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  return fails_now(open_call, path) ? -1 : ::open(path, flags, mode);
}

int openat(int dir_fd, const char* path, int flags, mode_t mode) {
  return fails_now(openat_call, path) ? -1 : ::openat(dir_fd, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  return fails_now(read_call) ? -1 : ::read(fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  return fails_now(write_call) ? -1 : ::write(fd, buffer, count);
}

int close(int fd) {
  // A close that fails by injection still releases the descriptor, as a real failing close does.
  if (fails_now(close_call)) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return ::close(fd);
}

off_t lseek(int fd, off_t offset, int whence) {
  return fails_now(lseek_call) ? -1 : ::lseek(fd, offset, whence);
}

int fstat(int fd, struct stat* info) { return fails_now(fstat_call) ? -1 : ::fstat(fd, info); }

int fcntl(int fd, int command, int argument) {
  return fails_now(fcntl_call) ? -1 : ::fcntl(fd, command, argument);
}

int dup2(int fd, int target) { return fails_now(dup2_call) ? -1 : ::dup2(fd, target); }

int fchmod(int fd, mode_t mode) { return fails_now(fchmod_call) ? -1 : ::fchmod(fd, mode); }

int flock(int fd, int operation) { return fails_now(flock_call) ? -1 : ::flock(fd, operation); }

int fsync(int fd) { return fails_now(fsync_call) ? -1 : ::fsync(fd); }

int stat(const char* path, struct stat* info) {
  return fails_now(stat_call, path) ? -1 : ::stat(path, info);
}

int lstat(const char* path, struct stat* info) {
  return fails_now(lstat_call, path) ? -1 : ::lstat(path, info);
}

int fstatat(int dir_fd, const char* name, struct stat* info, int flags) {
  return fails_now(fstatat_call, name) ? -1 : ::fstatat(dir_fd, name, info, flags);
}

int access(const char* path, int mode) {
  return fails_now(access_call, path) ? -1 : ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}

int chdir(const char* path) { return fails_now(chdir_call, path) ? -1 : ::chdir(path); }

int mkdir(const char* path, mode_t mode) {
  return fails_now(mkdir_call, path) ? -1 : ::mkdir(path, mode);
}

int rmdir(int dir_fd, const char* path) {
  return fails_now(rmdir_call, path) ? -1 : ::unlinkat(dir_fd, path, AT_REMOVEDIR);
}

int link(const char* from, const char* to) {
  return fails_now(link_call, to) ? -1 : ::link(from, to);
}

int rename(const char* from, const char* to, unsigned flags) {
  return fails_now(rename_call, to) ? -1 : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}

int unlink(int dir_fd, const char* path) {
  return fails_now(unlink_call, path) ? -1 : ::unlinkat(dir_fd, path, 0);
}

DIR* opendir(const char* path) { return fails_now(opendir_call, path) ? nullptr : ::opendir(path); }

DIR* fdopendir(int fd) {
  // Like close: a descriptor handed over is released even when the failure is injected.
  if (fails_now(fdopendir_call)) {
    int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return ::fdopendir(fd);
}

dirent* readdir(DIR* dir) { return fails_now(readdir_call) ? nullptr : ::readdir(dir); }

int closedir(DIR* dir) {
  // Like close: the directory stream is released even when the failure is injected.
  if (fails_now(closedir_call)) {
    int error = errno;
    ::closedir(dir);
    errno = error;
    return -1;
  }
  return ::closedir(dir);
}

int spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]) {
  if (fails_now(spawn_call, path)) return errno;
  int error = ::posix_spawn(pid, path, nullptr, child_spawn_attributes(), argv, envp);
  if (error != 0) errno = error;
  return error;
}

pid_t waitpid(pid_t pid, int* status, int options) {
  // The child is still reaped, so that a failure here leaves no zombie behind.
  if (fails_now(waitpid_call)) {
    int error = errno;
    ::waitpid(pid, status, options);
    errno = error;
    return -1;
  }
  return ::waitpid(pid, status, options);
}

}  // namespace platform::sys

namespace platform::testing {

bool fail_call(const char* op, int nth, int error) {
  if (nth < 1) return false;
  for (auto& plan : sys::plans) {
    if (strcmp(plan.name, op) == 0) {
      plan.calls_until_failure = nth;
      // A failure must carry an error number, or the caller would take it for success.
      plan.failure_error = error != 0 ? error : EIO;
      sys::planned_failure_fired = false;
      return true;
    }
  }
  return false;
}

bool planned_failure_happened() { return sys::planned_failure_fired; }

void observe_calls(void (*observer)(const char* op, const char* path)) { sys::call_observer = observer; }

void reset() {
  for (auto& plan : sys::plans) {
    plan.calls_until_failure = 0;
    plan.failure_error = 0;
  }
  sys::planned_failure_fired = false;
}

}  // namespace platform::testing
