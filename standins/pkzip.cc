// PKZIP.EXE: creates ZIP archives, by zip.
#include "creation.h"
#include "standin_main.h"

using namespace standins;

namespace {

const char usage[] = "Usage: PKZIP.EXE -a ARCHIVE @LIST    create ARCHIVE from the files named in LIST\n";

const Creator creator{
    ArchiveFormat::zip, {"PKZIP.EXE", "zip", "zip"}, ".zip",
    [](const std::string& archive, const std::string&, const std::vector<std::string>& names) {
      // -q quiet; -X no extra attributes; -D no directory entries; -nw no wildcards of its own;
      // "--" ends the options, and a name that starts with "-" goes as "./-...": zip reads a bare
      // "-" as standard input even after "--" (it stores the name without the "./"). ZIP and
      // ZIPOPT are not passed on, and -T/-TT, which run commands, are never given.
      std::vector<std::string> words{"-q", "-X", "-D", "-nw", archive, "--"};
      for (const std::string& name : names) words.push_back(as_operand(name));
      return words;
    }};

}  // namespace

int main(int argc, char** argv) {
  return run_standin("PKZIP.EXE", usage, argc, argv, [](const Arguments& words) {
    if (!arguments_match(words, {"-a", "*", "*"}) || words[2][0] != '@') return false;
    create_archive(creator, words[1], words[2]);
    return true;
  });
}
