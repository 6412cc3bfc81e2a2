// A stand-in for an external program in end-to-end tests: logs how it was run, then carries out
// the script of actions that the test put in its environment (see fake_programs.h).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/fake_log_format.h"
#include "support/fake_script.h"

namespace {

using testsupport::escape_log_value;

std::vector<std::string> arguments;

std::string link_target(const char* link) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(link, error);
  return error ? std::string("?") : target.string();
}

// The name this copy was installed under; through a symbolic link, the name it was called by.
std::string installed_name() {
  std::string exe = std::filesystem::path(link_target("/proc/self/exe")).filename().string();
  if (exe == "fake_program" && !arguments.empty())
    return std::filesystem::path(arguments[0]).filename().string();
  return exe;
}

bool has_controlling_terminal() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void append_record(const char* log, const std::string& name) {
  std::ofstream stream(log, std::ios::app);
  stream << "run=" << escape_log_value(name) << "\n";
  stream << "program=" << escape_log_value(link_target("/proc/self/exe")) << "\n";
  for (const std::string& arg : arguments) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(std::filesystem::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(link_target("/proc/self/fd/1")) << "\n";
  stream << "terminal=" << (has_controlling_terminal() ? "yes" : "no") << "\n";
  stream << "end\n";
}

void end_by_signal(int number) {
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

int main(int argc, char* argv[]) {
  arguments.assign(argv, argv + argc);
  std::string name = installed_name();
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG")) append_record(log, name);
  testsupport::run_fake_script(testsupport::fake_script_for(name), arguments, end_by_signal);
  std::cout.flush();
  return 0;
}
