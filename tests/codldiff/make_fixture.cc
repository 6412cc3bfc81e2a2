/*
 * Puts members into two editions in a temporary directory, runs codldiff on them as a separate
 * process and reads back what it printed and wrote. A test fills old/ and new/ after SetUp, then
 * calls make, then looks at out/ through contents and digest. host_path gives make the same search
 * path that find_on_path walks.
 */
#include "codldiff/make_fixture.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace codldiff_test {

using testsupport::read_file;
using testsupport::write_file;

std::string host_path() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

fs::path find_on_path(const std::string& name) {
  std::stringstream elements(host_path());
  std::string element;
  while (std::getline(elements, element, ':')) {
    fs::path candidate = fs::path(element) / name;
    // The first match wins; an empty element is passed over, not taken as the current directory.
    if (!element.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string printed_digest(const std::string& out, const std::string& index) {
  std::istringstream lines(out);
  std::string line;
  // Eight capital hex digits, two spaces and the name: for codlings.ndx that is 22 characters,
  // with the first non-hex one at position 8.
  while (std::getline(lines, line))
    if (line.size() == 10 + index.size() && line.ends_with("  " + index) &&
        line.find_first_not_of("0123456789ABCDEF") == 8)
      return line.substr(0, 8);
  return "";
}

void MakeTest::SetUp() {
  fs::create_directory(old_dir());
  fs::create_directory(new_dir());
}

void MakeTest::put_old(const std::string& name, const std::string& content) {
  write_file(old_dir() / name, content);
}

void MakeTest::put_new(const std::string& name, const std::string& content) {
  write_file(new_dir() / name, content);
}

testsupport::RunResult MakeTest::make(const std::vector<std::string>& extra,
                                      const std::map<std::string, std::string>& environment,
                                      const std::vector<std::string>& tags) {
  std::vector<std::string> args = {"make", "old", "new", "out", "--old-tag", tags[0],
                                   "--new-tag", tags[1]};
  args.insert(args.end(), extra.begin(), extra.end());
  testsupport::RunOptions options;
  options.working_dir = temp_dir.path();
  options.environment = {{"PATH", host_path()}};
  // Assigned, not inserted, so a test's own PATH replaces the default one.
  for (const auto& [name, value] : environment) options.environment[name] = value;
  return testsupport::run_program(codldiff_binary(), args, options);
}

std::string MakeTest::digest(const fs::path& file) {
  testsupport::RunResult result = testsupport::run_program(codldiff_binary(), {"digest", file.string()});
  // The whole output has to match, so an extra line or another path counts as a failure too; empty
  // output also ends here.
  if (result.exit_code != 0 || result.out != result.out.substr(0, 8) + "  " + file.string() + "\n")
    return "";
  return result.out.substr(0, 8);
}

std::map<std::string, std::string> MakeTest::contents(const fs::path& dir) const {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(dir)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

}  // namespace codldiff_test
