// A stand-in for an external program in end-to-end tests: logs how it was run, then carries out
// the script of actions that the test put in its environment (see fake_programs.h).
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/fake_script.h"
#include "support/run_record.h"

namespace {

std::vector<std::string> arguments;

// The name this copy was installed under; through a symbolic link, the name it was called by.
std::string installed_name() {
  std::string exe = std::filesystem::path(testsupport::program_path()).filename().string();
  if (exe == "fake_program" && !arguments.empty())
    return std::filesystem::path(arguments[0]).filename().string();
  return exe;
}

void end_by_signal(int number) {
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

int main(int argc, char* argv[]) {
  arguments.assign(argv, argv + argc);
  std::string name = installed_name();
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG")) testsupport::append_run_record(log, name, arguments);
  testsupport::run_fake_script(testsupport::fake_script_for(name), arguments, end_by_signal);
  std::cout.flush();
  return 0;
}
