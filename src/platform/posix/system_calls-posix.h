// Every system call of the POSIX layer, gathered in one table so that a test can make a chosen
// call fail (fault_injection.h). Each function behaves as the POSIX call of its name and sets
// errno on failure; nothing else in the layer calls the system directly.
#pragma once

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::sys {

int open(const char* path, int flags, mode_t mode);
int openat(int dir_fd, const char* path, int flags, mode_t mode);
ssize_t read(int fd, void* buffer, size_t count);
ssize_t write(int fd, const void* buffer, size_t count);
int close(int fd);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct stat* info);
int fcntl(int fd, int command, int argument);
int dup2(int fd, int target);
int fchmod(int fd, mode_t mode);
int flock(int fd, int operation);
int fsync(int fd);

int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fstatat(int dir_fd, const char* name, struct stat* info, int flags);
int access(const char* path, int mode);  // faccessat with the effective ids
int chdir(const char* path);
int mkdir(const char* path, mode_t mode);
int rmdir(int dir_fd, const char* path);                       // unlinkat with AT_REMOVEDIR
int link(const char* from, const char* to);
int rename(const char* from, const char* to, unsigned flags);  // renameat2 relative to the cwd
int unlink(int dir_fd, const char* path);                      // unlinkat without flags

DIR* opendir(const char* path);
DIR* fdopendir(int fd);     // takes the descriptor over; closedir closes it
dirent* readdir(DIR* dir);  // null at the end (errno untouched) or on an error (errno set)
int closedir(DIR* dir);

// posix_spawn: returns 0 or an error number (and sets errno to it as well).
int spawn(pid_t* pid, const char* path, char* const argv[], char* const envp[]);
pid_t waitpid(pid_t pid, int* status, int options);

}  // namespace platform::sys
