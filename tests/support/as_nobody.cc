// Runs a program as the unprivileged user "nobody" when started as root, so that file permissions
// hold for it (root passes them all); otherwise runs it as it is. as_nobody PROGRAM ARGS...
#include <grp.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 2) return 2;
  if (geteuid() == 0) {
    const uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
      std::perror("as_nobody");
      return 3;
    }
  }
  execv(argv[1], argv + 1);
  std::perror("as_nobody");
  return 4;
}
