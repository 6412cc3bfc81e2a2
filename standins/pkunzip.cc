// PKUNZIP.EXE: unpacks ZIP archives, by unzip.
#include "extraction.h"
#include "standin_main.h"

using namespace standins;

namespace {

const char usage[] = "Usage: PKUNZIP.EXE -e ARCHIVE    unpack every member, without directories, here\n";

// -j: no directories; -n: never overwrite; -qq: quiet. UNZIP and UNZIPOPT are not passed on,
// and neither -: nor -^ is ever given, so unzip keeps its own checks of names.
const Extractor extractor{ArchiveFormat::zip, {"PKUNZIP.EXE", "unzip", "unzip"}, {"-qq", "-j", "-n"}};

}  // namespace

int main(int argc, char** argv) {
  return run_standin("PKUNZIP.EXE", usage, argc, argv, [](const Arguments& words) {
    if (!arguments_match(words, {"-e", "*"})) return false;
    extract_flat(extractor, words[1]);
    return true;
  });
}
