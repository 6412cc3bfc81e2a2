// An unpacker that leaves every extracted file executable, as an archive that stores program
// permissions would: it hands its command line to the fake archiver at HARDENING_FAKE_TOOL, then
// makes every regular file in the current directory executable. It stands for archive content
// that could be run if anything ever looked for programs in the working directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char* argv[]) {
  (void)argc;
  const char* tool = std::getenv("HARDENING_FAKE_TOOL");
  if (!tool) return 3;
  pid_t child = fork();
  if (child == 0) {
    execv(tool, argv);
    _exit(4);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 5;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.is_regular_file()) chmod(entry.path().c_str(), 0755);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 6;
}
