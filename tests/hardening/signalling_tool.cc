// An external program that interrupts codlgen at a chosen moment, then does its job: run under
// any of the names codlgen starts, it sends its parent the signals SIGNAL_PARENT (numbers, with
// commas between them, each sent once the one before has been taken) when SIGNAL_PARENT_ON is
// unset, empty or equals one of its arguments, waits for the file WAIT_FOR_FILE
// when that is set, sends its standard output to /dev/null when QUIET is set, and then hands the
// whole command line on to the fake tool at HARDENING_FAKE_TOOL. The signal arrives while codlgen
// waits for this child, so the run must act on it once the child has ended. When RECORD_SIGPIPE
// names a file, it first appends a line to it: whether it was started with SIGPIPE ignored
// ("ignored" or "default"); RECORD_DISPOSITION the same for the signal numbered
// RECORD_DISPOSITION_OF; RECORD_INTERRUPT names a file it makes empty once it is ready to write
// into it the number of the first of SIGINT, SIGTERM, SIGHUP and SIGQUIT that reaches it, by
// which it then ends; when RECORD_DESCRIPTORS does, which of the standard descriptors it was started without ("0 1 2 open"
// when none). IGNORE_SIGNAL (a number) is a signal it ignores from the start. OUTLIVE_PARENT, when
// set and not empty, keeps it alive when codlgen ends (it drops the death signal codlgen gave
// it), as a program does on a host without one, or one that takes its time to end.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

bool named_in(int argc, char* argv[], const char* word) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], word) == 0) return true;
  return false;
}

// Bounded, so that a test whose reader never writes the file fails instead of hanging.
bool wait_for(const char* file) {
  for (int tenth = 0; tenth < 300; ++tenth) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Looked at before anything is opened.
std::string missing_descriptors() {
  std::string missing;
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0) missing += " " + std::to_string(fd);
  return missing.empty() ? "0 1 2 open" : "closed" + missing;
}

// Whether the signal still waits to be taken by the process: its bit in the pending sets that
// /proc shows (SigPnd for the thread, ShdPnd for the process), in hexadecimal.
bool still_pending(pid_t pid, int signal_number) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  unsigned long long bit = 1ULL << (signal_number - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(7), nullptr, 16) & bit) return true;
  }
  return false;
}

// Two signals that stand pending together are taken in the order of their numbers, not of their
// sending: each waits until the one before has been taken (bounded, the test then shows it).
void signal_in_order(pid_t parent, const std::string& numbers) {
  std::istringstream list(numbers);
  int previous = 0;
  for (std::string number; std::getline(list, number, ',');) {
    for (int tenth = 0; previous != 0 && tenth < 100 && still_pending(parent, previous); ++tenth)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    previous = std::atoi(number.c_str());
    kill(parent, previous);
  }
}

const char* interrupt_record = nullptr;

// Writes the signal's number into interrupt_record, then ends by it.
extern "C" void record_interrupt(int signal_number) {
  int fd = open(interrupt_record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    char text[3] = {static_cast<char>('0' + signal_number / 10), static_cast<char>('0' + signal_number % 10), '\n'};
    const bool one_digit = signal_number < 10;
    ssize_t written = write(fd, text + one_digit, sizeof text - one_digit);
    (void)written;
    close(fd);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Appends "ignored" or "default" to the file: how the signal was when this program started.
void record_disposition(const char* file, int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  std::ofstream(file, std::ios::app) << (current.sa_handler == SIG_IGN ? "ignored" : "default") << "\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const char* outlive = std::getenv("OUTLIVE_PARENT"); outlive && *outlive) prctl(PR_SET_PDEATHSIG, 0);
  std::string descriptors = missing_descriptors();
  if ((interrupt_record = std::getenv("RECORD_INTERRUPT")) != nullptr)
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(number, record_interrupt);
  if (const char* ignored = std::getenv("IGNORE_SIGNAL"); ignored && *ignored) signal(std::atoi(ignored), SIG_IGN);
  // Ready once every disposition above is in place.
  if (interrupt_record != nullptr) std::ofstream ready(interrupt_record);
  if (const char* record = std::getenv("RECORD_DESCRIPTORS"))
    std::ofstream(record, std::ios::app) << descriptors << "\n";
  if (const char* record = std::getenv("RECORD_SIGPIPE")) record_disposition(record, SIGPIPE);
  const char* disposition_of = std::getenv("RECORD_DISPOSITION_OF");
  if (const char* record = std::getenv("RECORD_DISPOSITION"); record && disposition_of)
    record_disposition(record, std::atoi(disposition_of));
  const char* signal_number = std::getenv("SIGNAL_PARENT");
  const char* only_on = std::getenv("SIGNAL_PARENT_ON");
  if (signal_number && (!only_on || !*only_on || named_in(argc, argv, only_on))) {
    // codlgen hands an interrupt on to the child it waits for: that waits until every signal of
    // the list has gone out.
    sigset_t interrupts, before;
    sigemptyset(&interrupts);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&interrupts, number);
    sigprocmask(SIG_BLOCK, &interrupts, &before);
    signal_in_order(getppid(), signal_number);
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  if (const char* file = std::getenv("WAIT_FOR_FILE"); file && !wait_for(file)) return 5;
  if (std::getenv("QUIET")) {
    int null_output = open("/dev/null", O_WRONLY);
    if (null_output < 0 || dup2(null_output, STDOUT_FILENO) < 0) return 6;
  }
  const char* tool = std::getenv("HARDENING_FAKE_TOOL");
  if (!tool) return 3;
  execv(tool, argv);
  return 4;
}
