// A host tool that takes its time: run under the name of a real one (zip, unzip, ...), it creates
// "waiting" in its current directory, waits until the file named in the file beside itself
// (its own path and ".go") exists, at most 30 s, and then runs the real tool from /usr/bin with
// its own arguments. The stand-ins hand a host tool a cleaned environment, hence the file.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int, char* argv[]) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::string go;
  std::getline(std::ifstream(self.string() + ".go"), go);
  std::ofstream("waiting") << "waiting\n";
  for (int tenth = 0; tenth < 300 && !std::filesystem::exists(go); ++tenth)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string real = "/usr/bin/" + std::filesystem::path(argv[0]).filename().string();
  execv(real.c_str(), argv);
  return 127;
}
