// How each unpacking stand-in has its host tool unpack an archive: LHA.EXE by lhasa, ARJ.EXE by
// arj, PKUNZIP.EXE by unzip.
#pragma once

#include "extraction.h"

namespace standins {

const Extractor& unpacker_of(ArchiveFormat format);

}  // namespace standins
