// A stand-in for a host tool in tests. The stand-ins hand a host tool a cleaned environment, so
// this program takes its script from a file beside itself (its own path and ".script"), one
// action a line:
//   exit N                  exit with code N
//   create FILE TEXT        create FILE (relative to the current directory) holding TEXT
//   mkdir DIR               create a directory
//   remove FILE             remove a file
//   pid                     print its process id on standard output
//   sleep N                 sleep N seconds
//   wait-for FILE           wait until FILE exists (at most 30 seconds)
//   daemon FILE N           leave a process behind that sleeps N seconds in a session of its own,
//                           no longer its child (a double fork), once it has written its process
//                           id into FILE
//   signal-parent FILE      send its parent a harmless signal (SIGURG); FILE gets "sent" or
//                           "refused"
//   connect-abstract NAME FILE
//                           connect to the abstract UNIX socket NAME; FILE gets "connected" or
//                           "refused"
// Without a script, or at its end, it exits 0.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The process left behind: its own session, its parent gone, so it belongs to whoever reaps orphans.
void leave_daemon(const std::string& pid_file, int seconds) {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_t first = fork();
  if (first == 0) {
    setsid();
    if (fork() == 0) {
      std::ofstream(pid_file) << getpid() << std::endl;
      close(ready[1]);  // the tool goes on once the file is written
      close(ready[0]);
      sleep(static_cast<unsigned>(seconds));
      _exit(0);
    }
    _exit(0);
  }
  close(ready[1]);
  waitpid(first, nullptr, 0);
  char ignored;
  while (read(ready[0], &ignored, 1) > 0) {
  }
  close(ready[0]);
}

bool connect_abstract(const std::string& name) {
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  bool connected = connect(sock, reinterpret_cast<sockaddr*>(&address), length) == 0;
  close(sock);
  return connected;
}

}  // namespace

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
    if (action == "pid") std::cout << getpid() << std::endl;
    if (action == "sleep") sleep(static_cast<unsigned>(std::stoi(name)));
    for (int step = 0; action == "wait-for" && step < 3000 && !std::filesystem::exists(name); ++step)
      usleep(10 * 1000);
    if (action == "daemon") leave_daemon(name, std::stoi(text));
    if (action == "signal-parent") std::ofstream(name) << (kill(getppid(), SIGURG) == 0 ? "sent" : "refused");
    if (action == "connect-abstract") std::ofstream(text) << (connect_abstract(name) ? "connected" : "refused");
  }
  return 0;
}
