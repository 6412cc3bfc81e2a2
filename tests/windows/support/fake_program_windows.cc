// A stand-in for an external program in end-to-end tests of the Windows build: logs how it was
// run, then carries out the script of actions that the test put in its environment (see
// support/fake_programs.h). Where the POSIX fake names the target of its standard output, this one
// writes what run_record_windows.cc tells; "signal N" ends it with the exception status that stands
// for signal N.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/fake_script.h"
#include "support/run_record.h"

namespace {

std::vector<std::string> arguments;

// The name this copy was installed under (LHA.EXE, MENDO.EXE, ...).
std::string installed_name() {
  return std::filesystem::path(testsupport::program_path()).filename().string();
}

DWORD exception_status_for(int signal_number) {
  return signal_number == 2 ? 0xC000013A : 0xC0000005;
}

void end_by_signal(int number) { ExitProcess(exception_status_for(number)); }

}  // namespace

int main(int argc, char* argv[]) {
  // Plain line feeds, as the POSIX fakes write them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  arguments.assign(argv, argv + argc);
  std::string name = installed_name();
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG")) testsupport::append_run_record(log, name, arguments);
  testsupport::run_fake_script(testsupport::fake_script_for(name), arguments, end_by_signal);
  std::cout.flush();
  return 0;
}
