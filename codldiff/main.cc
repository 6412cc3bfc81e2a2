// codldiff, the producer of update packages: one program, several sub-commands.
#include <cstdio>
#include <cstring>

#include "codldiff/codlgen_command.h"
#include "codldiff/digest_command.h"
#include "codldiff/make_command.h"
#include "codldiff/usage.h"
#include "platform/platform.h"

namespace {

struct SubCommand {
  const char* name;
  int (*run)(int count, char* args[]);  // the words after the sub-command's name
};

const SubCommand SUB_COMMANDS[] = {
    {"codlgen", run_codlgen_command},
    {"digest", run_digest_command},
    {"make", run_make_command},
    {"settings", run_settings_command},
};

bool is_help_option(const char* word) {
  return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Comes before anything opens a file: a file opened while descriptor 0, 1 or 2 is closed would
  // take that number, and text meant for the standard stream would go into it.
  platform::fill_closed_standard_streams();
  if (argc < 2) {
    std::fputs(codldiff::USAGE, stderr);
    return 2;
  }
  const char* command = argv[1];
  if (is_help_option(command)) {
    std::fputs(codldiff::USAGE, stdout);
    // The text may still sit in stdout's buffer, so a write error such as a full disk can first
    // show at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(command, "--version") == 0) {
    std::printf("codldiff %s\n", CODLDIFF_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // For "codldiff make A B", argc is 4, so the sub-command gets count 2 and args starting at "A".
  for (const SubCommand& sub_command : SUB_COMMANDS)
    if (std::strcmp(command, sub_command.name) == 0) return sub_command.run(argc - 2, argv + 2);
  std::fprintf(stderr, "codldiff: unknown command '%s'\n%s", command, codldiff::USAGE);
  return 2;
}
