// A host tool that a crafted archive took over, as far as what it leaves behind goes. Run under
// the name of a real unpacking tool (lhasa, arj, unzip), it runs the real one from /usr/bin with
// its own arguments, then leaves a process in a session of its own (a double fork) that holds
// every file the tool unpacked open for writing. Once "codlgen.rsp" appears in the starting
// directory (two levels up: the stand-in's private directory lies in codlgen's working
// directory), that is once codlgen has validated every member, it overwrites the first byte of
// each file and ends; after 60 s it ends anyway.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The starting directory is opened first: the stand-in removes the directory it is reached from.
void meddle_later(const std::vector<int>& files) {
  int start = open("../..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int watch = inotify_init1(IN_CLOEXEC);
  if (start < 0 || watch < 0 || inotify_add_watch(watch, "../..", IN_CREATE) < 0) return;
  for (int waited = 0; waited < 600 && faccessat(start, "codlgen.rsp", F_OK, 0) != 0; ++waited) {
    pollfd event{watch, POLLIN, 0};
    if (poll(&event, 1, 100) > 0) {
      char buffer[4096];
      (void)!read(watch, buffer, sizeof buffer);
    }
  }
  for (int fd : files) (void)!pwrite(fd, "X", 1, 0);
}

}  // namespace

int main(int, char* argv[]) {
  std::string real = "/usr/bin/" + std::filesystem::path(argv[0]).filename().string();
  pid_t tool = fork();
  if (tool == 0) {
    execv(real.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  if (waitpid(tool, &status, 0) != tool || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;

  std::vector<int> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.is_regular_file()) files.push_back(open(entry.path().c_str(), O_WRONLY | O_CLOEXEC));
  pid_t first = fork();
  if (first == 0) {
    setsid();
    if (fork() == 0) {
      meddle_later(files);
      _exit(0);
    }
    _exit(0);
  }
  // Once the first child has gone, the heir that holds the files is on its own.
  waitpid(first, nullptr, 0);
  return 0;
}
