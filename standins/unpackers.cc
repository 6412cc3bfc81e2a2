#include "unpackers.h"

namespace standins {

// Made on first use, so that other objects made at start-up can use them.
const Extractor& unpacker_of(ArchiveFormat format) {
  // e: extract; i: ignore directory paths; f: no question before writing (into the private
  // directory only); q: quiet.
  static const Extractor lzh{ArchiveFormat::lzh, {"LHA.EXE", "lhasa", "lhasa"}, {"-eifq"}};
  // -+: ignore ARJ_SW; -i: no progress display; -y: answer every question yes (the tool only ever
  // writes in the private directory, so nothing of the user's can be overwritten, and no prompt
  // offers to run a command).
  static const Extractor arj{ArchiveFormat::arj, {"ARJ.EXE", "arj", "arj"}, {"e", "-+", "-y", "-i"}};
  // -j: no directories; -n: never overwrite; -qq: quiet. UNZIP and UNZIPOPT are not passed on,
  // and neither -: nor -^ is ever given, so unzip keeps its own checks of names.
  static const Extractor zip{ArchiveFormat::zip, {"PKUNZIP.EXE", "unzip", "unzip"}, {"-qq", "-j", "-n"}};
  switch (format) {
    case ArchiveFormat::lzh:
      return lzh;
    case ArchiveFormat::arj:
      return arj;
    case ArchiveFormat::zip:
      break;
  }
  return zip;
}

}  // namespace standins
