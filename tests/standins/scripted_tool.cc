// A stand-in for a host tool in tests. The stand-ins hand a host tool a cleaned environment, so
// this program takes its script from a file beside itself (its own path and ".script"), one
// action a line:
//   exit N              exit with code N
//   create FILE TEXT    create FILE (relative to the current directory) holding TEXT
//   mkdir DIR           create a directory
//   remove FILE         remove a file
//   pid FILE            write its process id and a line feed into FILE (its output goes where
//                       the stand-in keeps it, out of the test's sight)
//   sleep N             sleep N seconds
//   print FILE          copy the bytes of FILE to standard output
//   printerr FILE       copy the bytes of FILE to the error stream
// Without a script, or at its end, it exits 0.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main() {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::ifstream script(self.string() + ".script");
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream words(line);
    std::string action, name, text;
    words >> action >> name;
    std::getline(words >> std::ws, text);
    if (action == "exit") return std::stoi(name);
    if (action == "create") std::ofstream(name, std::ios::binary) << text;
    std::error_code ignored;  // a refused change is for the test to see, not for the tool
    if (action == "mkdir") std::filesystem::create_directory(name, ignored);
    if (action == "remove") std::filesystem::remove(name, ignored);
    if (action == "pid") std::ofstream(name) << getpid() << std::endl;
    if (action == "sleep") sleep(static_cast<unsigned>(std::stoi(name)));
    if (action == "print" || action == "printerr") {
      std::ifstream file(name, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::FILE* stream = action == "print" ? stdout : stderr;
      std::fwrite(bytes.data(), 1, bytes.size(), stream);
      std::fflush(stream);
    }
  }
  return 0;
}
