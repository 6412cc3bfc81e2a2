// ARJ.EXE: ARJ archives, by arj.
#include "creation.h"
#include "standin_main.h"
#include "unpackers.h"

using namespace standins;

namespace {

const char usage[] =
    "Usage: ARJ.EXE e ARCHIVE                 unpack every member, without directories, here\n"
    "       ARJ.EXE a -!@ -e ARCHIVE @LIST    create ARCHIVE from the files named in LIST\n";

const Creator creator{
    ArchiveFormat::arj, unpacker_of(ArchiveFormat::arj).tool, ".arj",
    [](const std::string& archive, const std::string& list_file, const std::vector<std::string>&) {
      // arj reads switches anywhere on its command line, so the names go through a list file.
      return std::vector<std::string>{"a", "-+", "-y", "-i", "-e", archive, "!" + list_file};
    }};

}  // namespace

int main(int argc, char** argv) {
  return run_standin("ARJ.EXE", usage, argc, argv, [](const Arguments& words) {
    if (arguments_match(words, {"e", "*"})) {
      extract_flat(unpacker_of(ArchiveFormat::arj), words[1]);
      return true;
    }
    if (arguments_match(words, {"a", "-!@", "-e", "*", "*"}) && words[4][0] == '@') {
      create_archive(creator, words[3], words[4]);
      return true;
    }
    return false;
  });
}
