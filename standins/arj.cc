// ARJ.EXE: ARJ archives, by arj.
#include "creation.h"
#include "extraction.h"
#include "standin_main.h"

using namespace standins;

namespace {

const char usage[] =
    "Usage: ARJ.EXE e ARCHIVE                 unpack every member, without directories, here\n"
    "       ARJ.EXE a -!@ -e ARCHIVE @LIST    create ARCHIVE from the files named in LIST\n";

const HostTool arj{"ARJ.EXE", "arj", "arj"};

// -+: ignore ARJ_SW; -i: no progress display; -y: answer every question yes (the tool only ever writes in the private
// directory, so nothing of the user's can be overwritten, and no prompt offers to run a command).
const Extractor extractor{ArchiveFormat::arj, arj, {"e", "-+", "-y", "-i"}};

const Creator creator{
    ArchiveFormat::arj, arj, ".arj",
    [](const std::string& archive, const std::string& list_file, const std::vector<std::string>&) {
      // arj reads switches anywhere on its command line, so the names go through a list file.
      return std::vector<std::string>{"a", "-+", "-y", "-i", "-e", archive, "!" + list_file};
    }};

}  // namespace

int main(int argc, char** argv) {
  return run_standin("ARJ.EXE", usage, argc, argv, [](const Arguments& words) {
    if (arguments_match(words, {"e", "*"})) {
      extract_flat(extractor, words[1]);
      return true;
    }
    if (arguments_match(words, {"a", "-!@", "-e", "*", "*"}) && words[4][0] == '@') {
      create_archive(creator, words[3], words[4]);
      return true;
    }
    return false;
  });
}
