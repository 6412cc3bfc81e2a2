/*
 * Sets up copies of the fake program for a test and parses the log their runs leave behind. A test
 * installs a copy, puts its script in the variable that fake_script_variable names, runs it, and
 * then reads the records back.
 */
#include "support/fake_programs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "support/binaries.h"
#include "support/fake_log_format.h"
#include "support/files.h"

namespace testsupport {

std::filesystem::path install_fake_program(const std::filesystem::path& dir,
                                           const std::string& name) {
  std::filesystem::path target = dir / name;
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(fake_program_binary(), target,
                             std::filesystem::copy_options::overwrite_existing);
  make_executable(target);
  return target;
}

std::string fake_script_variable(const std::string& name) {
  std::string variable = "FAKE_SCRIPT_";
  // Bytes are taken as unsigned because std::isalnum and std::toupper are undefined for negative
  // values other than EOF.
  for (unsigned char c : name) variable += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  return variable;
}

std::vector<FakeRun> read_fake_log(const std::filesystem::path& log) {
  std::vector<FakeRun> runs;
  std::ifstream stream(log);
  std::string line;
  while (std::getline(stream, line)) {
    // Cuts at the first "=", so a value may hold more of them: "arg=/x=1" gives the key "arg" and
    // the value "/x=1".
    size_t equals = line.find('=');
    std::string key = line.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : unescape_log_value(line.substr(equals + 1));
    if (key == "run") {
      // Opens a record that the lines after it fill through runs.back(), until the next "run"
      // line.
      runs.push_back(FakeRun{value, "", {}, "", "", false});
    } else if (runs.empty() || key == "end") {
      continue;
    } else if (key == "arg") {
      runs.back().argv.push_back(value);
    } else if (key == "program") {
      runs.back().program = value;
    } else if (key == "cwd") {
      runs.back().cwd = value;
    } else if (key == "stdout") {
      runs.back().stdout_target = value;
    } else if (key == "terminal") {
      runs.back().had_terminal = value == "yes";
    }
  }
  return runs;
}

}  // namespace testsupport
