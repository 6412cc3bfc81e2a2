/* The floor of one more process between a caller and xdelta3: a program of a few lines in C,
 * linked dynamically like MENDO.EXE, that starts the program named by its first argument with the
 * words after it, waits, and exits with its exit code. It does nothing else: no path search, no
 * checks, no confinement.
 *
 * With --confined it also pays for the confinement a stand-in puts its host tool under, and for
 * nothing more: a reaper of descendants, a Landlock rule set that handles every right to change
 * the file system and allows them beneath the current directory alone (where xdelta3 writes its
 * result here) and writing /dev/null, and in the child the parent-death signal,
 * a session of its own, no new privileges and the rule set applied. What MENDO.EXE costs beyond
 * this is its own work: its run-time, its checks of names and files, and its result file.
 *
 *   minimal_wrapper [--confined] PROGRAM ARGV0 ARGS...
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

static void allow(int ruleset, const char* path, __u64 rights) {
  struct landlock_path_beneath_attr rule;
  memset(&rule, 0, sizeof rule);
  rule.allowed_access = rights;
  rule.parent_fd = open(path, O_PATH | O_CLOEXEC);
  syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  close(rule.parent_fd);
}

static int make_ruleset(void) {
  long abi = syscall(SYS_landlock_create_ruleset, NULL, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi <= 0) return -1;
  struct landlock_ruleset_attr attributes;
  memset(&attributes, 0, sizeof attributes);
  attributes.handled_access_fs = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                 LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                 LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                 LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                 LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  int ruleset = (int)syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0) return -1;
  allow(ruleset, ".", attributes.handled_access_fs);
  allow(ruleset, "/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE);
  return ruleset;
}

/* Between vfork and exec the child shares the wrapper's memory and makes system calls only. */
static _Noreturn void exec_in_child(char** words, int ruleset, pid_t parent) {
  if (ruleset >= 0 && (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || setsid() < 0 ||
                       prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                       syscall(SYS_landlock_restrict_self, ruleset, 0) != 0))
    _exit(126);
  execv(words[1], words + 2);
  _exit(127);
}

static pid_t start(char** words, int ruleset, pid_t parent) {
  pid_t child = vfork();
  if (child == 0) exec_in_child(words, ruleset, parent);
  return child;
}

int main(int argc, char** argv) {
  const int confined = argc > 1 && strcmp(argv[1], "--confined") == 0;
  if (argc - confined < 3) return 2;
  int ruleset = -1;
  if (confined) {
    ruleset = make_ruleset();
    if (ruleset < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 1;
  }
  pid_t child = start(argv + confined, ruleset, confined ? getpid() : 0);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
