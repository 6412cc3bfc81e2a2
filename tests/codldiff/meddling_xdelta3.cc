// An xdelta3 for tests, found along PATH before the real one: it takes its time and changes the
// editions while codldiff makes a package, then runs the real xdelta3 with its arguments. Told by
// the environment, which codldiff hands on:
//   XDELTA3_DELAY_MS   milliseconds to wait first
//   XDELTA3_GROW       files (separated by ":") to append a line to
//   XDELTA3_REWRITE    files whose first byte it overwrites, the size kept, with a modification
//                      time an hour later than the one they had
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> files_in(const char* variable) {
  std::vector<std::string> files;
  const char* value = std::getenv(variable);
  std::stringstream list(value != nullptr ? value : "");
  for (std::string file; std::getline(list, file, ':');)
    if (!file.empty()) files.push_back(file);
  return files;
}

void rewrite_keeping_the_size(const std::string& file) {
  struct stat before {};
  int fd = open(file.c_str(), O_WRONLY);
  if (fd < 0 || fstat(fd, &before) != 0) return;
  (void)!pwrite(fd, "#", 1, 0);
  timespec times[2] = {before.st_atim, before.st_mtim};
  times[1].tv_sec += 3600;
  futimens(fd, times);
  close(fd);
}

}  // namespace

int main(int, char* argv[]) {
  if (const char* delay = std::getenv("XDELTA3_DELAY_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
  for (const std::string& file : files_in("XDELTA3_GROW")) std::ofstream(file, std::ios::app) << "grown\n";
  for (const std::string& file : files_in("XDELTA3_REWRITE")) rewrite_keeping_the_size(file);
  execv("/usr/bin/xdelta3", argv);
  return 127;
}
