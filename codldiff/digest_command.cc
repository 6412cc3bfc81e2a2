#include "codldiff/digest_command.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "codldiff/digest_list.h"
#include "codldiff/make_digest.h"
#include "codldiff/regular_files.h"
#include "codldiff/usage.h"

namespace {

int usage_error() {
  std::fputs(codldiff::DIGEST_USAGE, stderr);
  return 2;
}

void report_unreadable(const std::string& path, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "codldiff: cannot read %s: %s\n", path.c_str(), reason.c_str());
}

// "DIGEST  NAME" for each file. Goes on past a file that cannot be read, so that one run reports
// every such file; its line is left out.
int print_digests(int count, char* args[]) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    std::string reason;
    std::string digest = codldiff::digest_of_file(args[i], reason);
    if (digest.empty()) {
      report_unreadable(args[i], reason);
      status = 1;
      continue;
    }
    std::printf("%s\n", codldiff::digest_line(digest, args[i]).c_str());
  }
  return status;
}

// Checks every line of one list: "NAME: OK" or "NAME: FAILED". False when any line failed or
// could not be read as a digest line.
bool check_list(const char* list) {
  std::string reason;
  std::optional<std::string> text = codldiff::read_whole_file(list, reason);
  if (!text) {
    report_unreadable(list, reason);
    return false;
  }
  std::istringstream in(*text);
  bool all_ok = true;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::optional<codldiff::DigestLine> entry = codldiff::parse_digest_line(line);
    if (!entry) {
      std::fflush(stdout);
      std::fprintf(stderr, "codldiff: %s: line %d is not of the form \"DIGEST  NAME\"\n", list,
                   number);
      all_ok = false;
      continue;
    }
    std::string reason;
    std::string digest = codldiff::digest_of_file(entry->name, reason);
    if (digest.empty()) report_unreadable(entry->name, reason);
    bool ok = digest == entry->digest;
    std::printf("%s: %s\n", entry->name.c_str(), ok ? "OK" : "FAILED");
    all_ok = all_ok && ok;
  }
  return all_ok;
}

int check_lists(int count, char* args[]) {
  bool all_ok = true;
  for (int i = 0; i < count; ++i) all_ok = check_list(args[i]) && all_ok;
  return all_ok ? 0 : 1;
}

}  // namespace

int run_digest_command(int count, char* args[]) {
  if (count == 1 && (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0)) {
    std::fputs(codldiff::DIGEST_USAGE, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  bool checking = count >= 1 && std::strcmp(args[0], "--check") == 0;
  if (checking) {
    --count;
    ++args;
  }
  // "--" ends the options, so that a file whose name begins with "-" can be named.
  if (count >= 1 && std::strcmp(args[0], "--") == 0) {
    --count;
    ++args;
  } else {
    for (int i = 0; i < count; ++i)
      if (args[i][0] == '-' && args[i][1] != '\0') return usage_error();
  }
  if (count < 1) return usage_error();
  int status = checking ? check_lists(count, args) : print_digests(count, args);
  return std::fflush(stdout) == 0 ? status : 1;
}
