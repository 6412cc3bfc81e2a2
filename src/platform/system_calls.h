// The system calls through which the layer touches files and starts children, gathered in one
// table so that a test can make a chosen call fail (fault_injection.h). Each function behaves as
// the POSIX call of its name and sets errno on failure.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace platform::sys {

int open(const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
int rename(const char* from, const char* to, unsigned flags);  // renameat2 relative to the cwd
int unlink(int dir_fd, const char* path);                      // unlinkat without flags
int link(const char* existing, const char* new_name);
int mkdir(const char* path, mode_t mode);
int rmdir(const char* path);

// posix_spawn: returns 0 or an error number (and sets errno to it as well).
int spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]);

}  // namespace platform::sys
