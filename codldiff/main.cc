// codldiff, the producer of update packages: one program, several sub-commands.
#include <cstdio>
#include <cstring>

#include "codldiff/digest_command.h"
#include "codldiff/make_command.h"

namespace {

struct SubCommand {
  const char* name;
  int (*run)(int count, char* args[]);  // the words after the sub-command's name
};

const SubCommand SUB_COMMANDS[] = {
    {"digest", run_digest_command},
    {"make", run_make_command},
};

void show_usage() {
  std::fprintf(stderr,
               "usage: codldiff digest FILE...\n"
               "       codldiff make OLD_DIR NEW_DIR OUT_DIR --old-tag TAG --new-tag TAG"
               " [--describe FILE]\n"
               "  digest  print the digest of each file, one per line\n"
               "  make    write the update package from OLD_DIR to NEW_DIR into OUT_DIR\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2) {
    for (const SubCommand& command : SUB_COMMANDS)
      if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  show_usage();
  return 2;
}
