// LHA.EXE: LZH archives, unpacked by lhasa and packed by jlha (both called by their own names:
// Debian's "lha" may point to either).
#include "creation.h"
#include "standin_main.h"
#include "unpackers.h"

using namespace standins;

namespace {

const char usage[] =
    "Usage: LHA.EXE e -a1 ARCHIVE      unpack every member, without directories, here\n"
    "       LHA.EXE a ARCHIVE @LIST    create ARCHIVE from the files named in LIST\n";

const Creator creator{
    ArchiveFormat::lzh, {"LHA.EXE", "jlha", "jlha-utils"}, ".lzh",
    [](const std::string& archive, const std::string&, const std::vector<std::string>& names) {
      // jlha takes every word after the archive as a file name, "-" and "--help" too, and would
      // record the "./" of "./-..." as a directory of the member: the names go as they are.
      std::vector<std::string> words{"aq", archive};
      words.insert(words.end(), names.begin(), names.end());
      return words;
    }};

}  // namespace

int main(int argc, char** argv) {
  return run_standin("LHA.EXE", usage, argc, argv, [](const Arguments& words) {
    if (arguments_match(words, {"e", "-a1", "*"})) {
      extract_flat(unpacker_of(ArchiveFormat::lzh), words[2]);
      return true;
    }
    if (arguments_match(words, {"a", "*", "*"}) && words[2][0] == '@') {
      create_archive(creator, words[1], words[2]);
      return true;
    }
    return false;
  });
}
