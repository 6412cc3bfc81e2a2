// A child program for the tests of run_program and of standard output:
//   probe exit N          exit with code N
//   probe signal N        end by signal N
//   probe out TEXT        write TEXT and a line feed to standard output
//   probe args FILE W...  write every word W on a line of its own to FILE
//   probe env NAME FILE   write the value of the environment variable NAME to FILE
//   probe fds FILE        write the numbers of the open descriptors above 2 to FILE
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// The descriptors above 2 that the program was started with, one a line.
std::string inherited_descriptors() {
  std::string list;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "(unknown)\n";
  int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) list += std::string(entry->d_name) + "\n";
  }
  closedir(dir);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::string action = argv[1];
  if (action == "exit") return std::atoi(argv[2]);
  if (action == "signal") {
    signal(std::atoi(argv[2]), SIG_DFL);
    raise(std::atoi(argv[2]));
    return 101;
  }
  if (action == "out") {
    std::cout << argv[2] << "\n";
    return std::cout.flush() ? 0 : 102;
  }
  std::string descriptors = inherited_descriptors();  // before this program opens anything
  std::ofstream out(argv[2], std::ios::binary);
  if (!out) return 103;
  if (action == "args") {
    for (int i = 3; i < argc; ++i) out << argv[i] << "\n";
    return 0;
  }
  if (action == "env" && argc > 3) {
    const char* value = std::getenv(argv[3]);
    out << (value ? value : "(unset)");
    return 0;
  }
  if (action == "fds") {
    out << descriptors;
    return 0;
  }
  return 104;
}
