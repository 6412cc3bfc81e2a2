// Every system call of the POSIX layer, in one list: the call's name, its wrapper in
// platform::sys and the number by which a test plans its failure all come from its row below.
// Nothing else in the layer calls the system directly. Each wrapper behaves as the call of its
// name and sets errno on failure.
//
// A row is CALL(name, result, parameters, host call, failure kind, failed result, named path):
//   fails_with        a planned failure returns the failed result, the call is not made
//   fails_after_call  the call is still made, since it releases something (a descriptor, a
//                     child), and then reports the failure
//   fails_with_errno  a planned failure returns the error number itself (posix_spawn's way)
// The named path is the parameter that names the file the call is about (the target of a link
// or a rename), or nullptr; a test that watches the calls sees it.
// ENDING_CALL(name, parameters, host call) is a call that never returns; it cannot fail.
// The host calls may use what system_calls-posix.cc defines beside them.
//
// To add a call: add its row, in the group it belongs to; include the header that declares it
// above. Tests can then plan its failure by its name (platform/testing/hooks.h).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::sys {

using SignalHandler = void (*)(int);

#define PLATFORM_POSIX_SYSTEM_CALLS(CALL, ENDING_CALL)                                            \
  /* descriptors */                                                                               \
  CALL(open, int, (const char* path, int flags, mode_t mode), ::open(path, flags, mode),         \
       fails_with, -1, path)                                                                      \
  CALL(openat, int, (int dir_fd, const char* path, int flags, mode_t mode),                      \
       ::openat(dir_fd, path, flags, mode), fails_with, -1, path)                                 \
  CALL(read, ssize_t, (int fd, void* buffer, size_t count), ::read(fd, buffer, count),           \
       fails_with, -1, nullptr)                                                                   \
  CALL(write, ssize_t, (int fd, const void* buffer, size_t count), ::write(fd, buffer, count),   \
       fails_with, -1, nullptr)                                                                   \
  CALL(close, int, (int fd), ::close(fd), fails_after_call, -1, nullptr)                         \
  CALL(lseek, off_t, (int fd, off_t offset, int whence), ::lseek(fd, offset, whence),            \
       fails_with, -1, nullptr)                                                                   \
  CALL(fstat, int, (int fd, struct stat* info), ::fstat(fd, info), fails_with, -1, nullptr)      \
  CALL(fcntl, int, (int fd, int command, int argument), ::fcntl(fd, command, argument),          \
       fails_with, -1, nullptr)                                                                   \
  CALL(dup2, int, (int fd, int target), ::dup2(fd, target), fails_with, -1, nullptr)             \
  CALL(fchmod, int, (int fd, mode_t mode), ::fchmod(fd, mode), fails_with, -1, nullptr)          \
  CALL(flock, int, (int fd, int operation), ::flock(fd, operation), fails_with, -1, nullptr)     \
  CALL(fsync, int, (int fd), ::fsync(fd), fails_with, -1, nullptr)                               \
  /* names and directories */                                                                     \
  CALL(stat, int, (const char* path, struct stat* info), ::stat(path, info), fails_with, -1,     \
       path)                                                                                      \
  CALL(lstat, int, (const char* path, struct stat* info), ::lstat(path, info), fails_with, -1,   \
       path)                                                                                      \
  CALL(fstatat, int, (int dir_fd, const char* name, struct stat* info, int flags),               \
       ::fstatat(dir_fd, name, info, flags), fails_with, -1, name)                                \
  /* faccessat with the effective ids */                                                          \
  CALL(access, int, (const char* path, int mode), ::faccessat(AT_FDCWD, path, mode, AT_EACCESS), \
       fails_with, -1, path)                                                                      \
  CALL(chdir, int, (const char* path), ::chdir(path), fails_with, -1, path)                      \
  CALL(mkdir, int, (const char* path, mode_t mode), ::mkdir(path, mode), fails_with, -1, path)   \
  /* unlinkat with AT_REMOVEDIR */                                                                \
  CALL(rmdir, int, (int dir_fd, const char* path), ::unlinkat(dir_fd, path, AT_REMOVEDIR),       \
       fails_with, -1, path)                                                                      \
  CALL(link, int, (const char* from, const char* to), ::link(from, to), fails_with, -1, to)      \
  /* renameat2 relative to the current directory */                                              \
  CALL(rename, int, (const char* from, const char* to, unsigned flags),                          \
       ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags), fails_with, -1, to)                      \
  /* unlinkat without flags */                                                                    \
  CALL(unlink, int, (int dir_fd, const char* path), ::unlinkat(dir_fd, path, 0), fails_with, -1, \
       path)                                                                                      \
  CALL(opendir, DIR*, (const char* path), ::opendir(path), fails_with, nullptr, path)            \
  /* on success the directory stream owns the descriptor; on failure it stays the caller's */     \
  CALL(fdopendir, DIR*, (int fd), ::fdopendir(fd), fails_with, nullptr, nullptr)                 \
  /* null at the end (errno untouched) or on an error (errno set) */                              \
  CALL(readdir, dirent*, (DIR * dir), ::readdir(dir), fails_with, nullptr, nullptr)              \
  CALL(closedir, int, (DIR * dir), ::closedir(dir), fails_after_call, -1, nullptr)               \
  /* children: started as posix_spawn would start them, and ended with this process (on */       \
  /* Linux); returns 0 or an error number, which it also leaves in errno */                       \
  CALL(spawn, int, (pid_t * pid, const char* path, char* const argv[], char* const envp[]),      \
       spawn_child(pid, path, argv, envp), fails_with_errno, 0, path)                             \
  CALL(waitpid, pid_t, (pid_t pid, int* status, int options), ::waitpid(pid, status, options),   \
       fails_after_call, -1, nullptr)                                                             \
  /* a descriptor that becomes readable when the child has ended (Linux 5.3 on) */                \
  CALL(pidfd_open, int, (pid_t pid), static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)),        \
       fails_with, -1, nullptr)                                                                   \
  CALL(ppoll, int,                                                                                \
       (struct pollfd * fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask), \
       ::ppoll(fds, count, timeout, mask), fails_with, -1, nullptr)                               \
  CALL(nanosleep, int, (const struct timespec* duration), ::nanosleep(duration, nullptr),        \
       fails_with, -1, nullptr)                                                                   \
  CALL(kill, int, (pid_t pid, int signal_number), ::kill(pid, signal_number), fails_with, -1,    \
       nullptr)                                                                                   \
  /* signals and the end of the process */                                                        \
  CALL(sigaction, int,                                                                            \
       (int signal_number, const struct sigaction* action, struct sigaction* previous),          \
       ::sigaction(signal_number, action, previous), fails_with, -1, nullptr)                     \
  CALL(signal, SignalHandler, (int signal_number, SignalHandler handler),                        \
       ::signal(signal_number, handler), fails_with, SIG_ERR, nullptr)                            \
  CALL(sigprocmask, int, (int how, const sigset_t* set, sigset_t* previous),                     \
       ::sigprocmask(how, set, previous), fails_with, -1, nullptr)                                \
  CALL(raise, int, (int signal_number), ::raise(signal_number), fails_with, -1, nullptr)         \
  /* prctl with one argument: PR_SET_DUMPABLE */                                                  \
  CALL(prctl, int, (int option, unsigned long argument), ::prctl(option, argument, 0, 0, 0),     \
       fails_with, -1, nullptr)                                                                   \
  ENDING_CALL(_exit, (int status), ::_exit(status))

// The calls by number, in the order of the list.
enum class SystemCall {
#define PLATFORM_SYSTEM_CALL_NUMBER(name, ...) name,
  PLATFORM_POSIX_SYSTEM_CALLS(PLATFORM_SYSTEM_CALL_NUMBER, PLATFORM_SYSTEM_CALL_NUMBER)
#undef PLATFORM_SYSTEM_CALL_NUMBER
      count
};

// The calls by name, and whether each can fail, in the same order.
struct SystemCallEntry {
  const char* name;
  bool can_fail;
};
inline constexpr SystemCallEntry SYSTEM_CALLS[] = {
#define PLATFORM_SYSTEM_CALL_ENTRY(name, ...) {#name, true},
#define PLATFORM_ENDING_CALL_ENTRY(name, ...) {#name, false},
    PLATFORM_POSIX_SYSTEM_CALLS(PLATFORM_SYSTEM_CALL_ENTRY, PLATFORM_ENDING_CALL_ENTRY)
#undef PLATFORM_SYSTEM_CALL_ENTRY
#undef PLATFORM_ENDING_CALL_ENTRY
};
static_assert(sizeof SYSTEM_CALLS / sizeof SYSTEM_CALLS[0] == static_cast<int>(SystemCall::count));

// The wrappers.
#define PLATFORM_SYSTEM_CALL_DECLARATION(name, result, parameters, ...) result name parameters;
#define PLATFORM_ENDING_CALL_DECLARATION(name, parameters, ...) [[noreturn]] void name parameters;
PLATFORM_POSIX_SYSTEM_CALLS(PLATFORM_SYSTEM_CALL_DECLARATION, PLATFORM_ENDING_CALL_DECLARATION)
#undef PLATFORM_SYSTEM_CALL_DECLARATION
#undef PLATFORM_ENDING_CALL_DECLARATION

}  // namespace platform::sys

namespace platform::testing {

// Test variant only (testing/hook_points.h): true when this call of the system call is the one
// planned to fail; errno is then set to the planned error.
bool planned_failure_now(sys::SystemCall call);

// Test variant only: tells a test that watches the calls of this one, before it is made, with
// the path it names (null for a call on a descriptor).
void at_system_call(sys::SystemCall call, const char* path);

}  // namespace platform::testing
