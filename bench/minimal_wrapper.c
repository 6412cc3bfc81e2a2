/* The floor of one more process between a caller and xdelta3: a program of a few lines in C,
 * linked dynamically like MENDO.EXE, that starts the program named by its first argument with the
 * words after it, waits, and exits with its exit code. It does nothing else: no path search, no
 * checks, no confinement.
 *
 *   minimal_wrapper PROGRAM ARGV0 ARGS...
 */
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t child = vfork();
  if (child == 0) {
    execv(argv[1], argv + 2);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
