// A stand-in for a host tool in tests. The stand-ins hand a host tool a cleaned environment, so
// this program takes its script from a file beside itself (its own path and ".script"), one
// action a line:
//   exit N              exit with code N
//   create FILE TEXT    create FILE (relative to the current directory) holding TEXT
//   append FILE TEXT    add TEXT to the end of FILE (made when missing)
//   truncate FILE       cut FILE to nothing by its name, without opening it (truncate(2))
//   mkdir DIR           create a directory
//   rmdir DIR           remove an empty directory
//   remove FILE         remove a file
//   symlink TARGET LINK make a symbolic link
//   link FILE NAME      give FILE the further name NAME (a hard link)
//   rename FROM TO      rename, never over an existing name
//   fifo NAME           make a FIFO
//   socket NAME         bind a UNIX socket to the name
//   chardev NAME        make a character device node (the numbers of /dev/null)
//   blockdev NAME       make a block device node
//   report              from here on, each action above prints "LINE: ok" or
//                       "LINE: refused (REASON)" on standard output
//   env                 print each variable of its environment as "env NAME=VALUE"
//   status NAME         print the line of /proc/self/status that starts with "NAME:"
//   say TEXT            print TEXT
//   pid                 print its process id
//   print-to FILE       from here on, print at the end of FILE (made when missing) instead: the
//                       stand-ins keep a tool's own output to themselves (MENDO.EXE delivers
//                       "out" as its result)
//   print-to-descriptor N
//                       from here on, print on descriptor N, which the test left open for it
//   print FILE          copy the bytes of FILE to standard output, whatever the above
//   printerr FILE       copy the bytes of FILE to the error stream
//   catch               from here on, catch SIGINT, SIGQUIT, SIGTERM and SIGHUP, printing
//                       "caught N" for each
//   pause N             wait until a signal is caught, at most N seconds
//   sleep N             sleep N seconds (a fraction too, 0.3 say)
//   wait-for FILE       wait until FILE exists, at most 30 seconds
//   daemon FILE N       leave a process behind that sleeps N seconds in a session of its own, no
//                       longer its child (a double fork), once it has written its process id
//                       into FILE
//   signal-parent FILE  send its parent a harmless signal (SIGURG); FILE gets "sent" or "refused"
//   connect-abstract NAME FILE
//                       connect to the abstract UNIX socket NAME; FILE gets "connected" or
//                       "refused"
// "print" above is on standard output unless print-to or print-to-descriptor said otherwise.
// Without a script, or at its end, it exits 0. A refused change is for the test to see, not for
// the tool: the script goes on.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

extern char** environ;

namespace {

volatile sig_atomic_t caught = 0;
// Where it prints.
int said_fd = STDOUT_FILENO;

void say_line(const std::string& text) {
  std::string line = text + "\n";
  ssize_t ignored = write(said_fd, line.data(), line.size());
  (void)ignored;
}

void copy_file_to(const std::string& name, int fd) {
  std::ifstream file(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
}

// Only what is safe in a signal handler: the number written out by hand.
void note_signal(int signal_number) {
  caught = signal_number;
  char line[] = "caught   \n";
  char* digit = line + 7;
  if (signal_number >= 10) *digit++ = static_cast<char>('0' + signal_number / 10);
  *digit++ = static_cast<char>('0' + signal_number % 10);
  *digit++ = '\n';
  ssize_t ignored = write(said_fd, line, static_cast<size_t>(digit - line));
  (void)ignored;
}

void catch_interrupts() {
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(signal_number, &note, nullptr);
}

// Waits in steps of 10 ms, so that a caught signal ends the wait at once.
void wait_until(int seconds, bool (*done)(const std::string&), const std::string& argument) {
  for (int step = 0; step < seconds * 100 && !done(argument); ++step) usleep(10 * 1000);
}

bool signal_caught(const std::string&) { return caught != 0; }
bool file_exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

int write_text(const std::string& name, const std::string& text, int flags) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return -1;
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int error = errno;
  close(fd);
  errno = error;
  return written ? 0 : -1;
}

int bind_socket(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  int error = errno;
  close(fd);
  errno = error;
  return bound;
}

// The file-system actions: the result of the call, -1 with errno set when it failed; 1 when the
// action is not one of them.
int change(const std::string& action, const std::string& name, const std::string& rest) {
  if (action == "create") return write_text(name, rest, O_TRUNC);
  if (action == "append") return write_text(name, rest, O_APPEND);
  if (action == "truncate") return truncate(name.c_str(), 0);
  if (action == "mkdir") return mkdir(name.c_str(), 0755);
  if (action == "rmdir") return rmdir(name.c_str());
  if (action == "remove") return unlink(name.c_str());
  if (action == "symlink") return symlink(name.c_str(), rest.c_str());
  if (action == "link") return link(name.c_str(), rest.c_str());
  if (action == "rename") return renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, rest.c_str(), RENAME_NOREPLACE);
  if (action == "fifo") return mkfifo(name.c_str(), 0644);
  if (action == "socket") return bind_socket(name);
  if (action == "chardev") return mknod(name.c_str(), S_IFCHR | 0644, makedev(1, 3));
  if (action == "blockdev") return mknod(name.c_str(), S_IFBLK | 0644, makedev(7, 0));
  return 1;
}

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

void print_status_line(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0) say_line(line);
}

}  // namespace

int main() {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::ifstream script(self.string() + ".script");
  bool reporting = false;
  std::string line;
  while (std::getline(script, line)) {
    std::istringstream words(line);
    std::string action, name, rest;
    words >> action >> name;
    std::getline(words >> std::ws, rest);
    int changed = change(action, name, rest);
    if (changed != 1) {
      if (reporting)
        say_line(line + ": " + (changed == 0 ? "ok" : std::string("refused (") + std::strerror(errno) + ")"));
      continue;
    }
    if (action == "exit") return std::stoi(name);
    if (action == "report") reporting = true;
    if (action == "env")
      for (char** entry = environ; *entry != nullptr; ++entry) say_line(std::string("env ") + *entry);
    if (action == "status") print_status_line(name);
    if (action == "say") say_line(rest.empty() ? name : name + " " + rest);
    if (action == "pid") say_line(std::to_string(getpid()));
    if (action == "print-to") said_fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (action == "print-to-descriptor") said_fd = std::stoi(name);
    if (action == "print") copy_file_to(name, STDOUT_FILENO);
    if (action == "printerr") copy_file_to(name, STDERR_FILENO);
    if (action == "catch") catch_interrupts();
    if (action == "pause") wait_until(std::stoi(name), signal_caught, "");
    if (action == "sleep") usleep(static_cast<useconds_t>(std::stod(name) * 1e6));
    if (action == "wait-for") wait_until(30, file_exists, name);
    if (action == "daemon") leave_daemon(name, std::stoi(rest));
    if (action == "signal-parent") std::ofstream(name) << (kill(getppid(), SIGURG) == 0 ? "sent" : "refused");
    if (action == "connect-abstract") std::ofstream(rest) << (connect_abstract(name) ? "connected" : "refused");
  }
  return 0;
}
