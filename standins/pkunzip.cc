// PKUNZIP.EXE: unpacks ZIP archives, by unzip.
#include "standin_main.h"
#include "unpackers.h"

using namespace standins;

namespace {

const char usage[] = "Usage: PKUNZIP.EXE -e ARCHIVE    unpack every member, without directories, here\n";

}  // namespace

int main(int argc, char** argv) {
  return run_standin("PKUNZIP.EXE", usage, argc, argv, [](const Arguments& words) {
    // Letters match in either case, so -E works too; a missing or empty archive name returns
    // false, and run_standin then prints the usage text.
    if (!arguments_match(words, {"-e", "*"})) return false;
    extract_flat(unpacker_of(ArchiveFormat::zip), words[1]);
    return true;
  });
}
