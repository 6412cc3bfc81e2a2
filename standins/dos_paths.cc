#include "dos_paths.h"

#include <limits.h>
#include <strings.h>

#include <fstream>
#include <sstream>

#include "failure.h"
#include "platform/platform.h"

namespace standins {

std::filesystem::path host_path(const std::string& dos_path) {
  char host[PATH_MAX];
  if (dos_path.empty() || !platform::resolve_path(dos_path.c_str(), host, sizeof host))
    fail("cannot name " + dos_path + " on this host");
  return host;
}

std::vector<std::string> read_response_file(const std::string& at_word) {
  if (at_word.size() < 2 || at_word[0] != '@') fail("expected @LIST, got " + at_word);
  std::filesystem::path path = host_path(at_word.substr(1));
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + at_word.substr(1));
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(line);
  }
  if (in.bad()) fail("cannot read " + at_word.substr(1));
  return entries;
}

std::string last_component(const std::string& name) {
  size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace standins
