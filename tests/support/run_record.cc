/*
 * Appends one run's facts to a log as key=value lines between run= and end, asking the system
 * about the running process itself.
 */
#include "support/run_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/fake_log_format.h"

namespace testsupport {

namespace {

// A link that cannot be read gives "?", so the record still gets its line.
std::string link_target(const char* link) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(link, error);
  return error ? std::string("?") : target.string();
}

// Opening /dev/tty fails in a process without a controlling terminal; O_NOCTTY keeps the check
// from acquiring one.
bool has_controlling_terminal() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

std::string program_path() { return link_target("/proc/self/exe"); }

void append_run_record(const char* log, const std::string& name, const std::vector<std::string>& argv) {
  std::ofstream stream(log, std::ios::app);
  stream << "run=" << escape_log_value(name) << "\n";
  stream << "program=" << escape_log_value(program_path()) << "\n";
  for (const std::string& arg : argv) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(std::filesystem::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(link_target("/proc/self/fd/1")) << "\n";
  stream << "terminal=" << (has_controlling_terminal() ? "yes" : "no") << "\n";
  stream << "end\n";
}

}  // namespace testsupport
