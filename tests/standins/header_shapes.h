// Archive headers written byte by byte, a few bytes each, one per shape a header reader must
// tell apart: each with the outcome the stand-ins must reach on it. The same headers seed the
// fuzz targets of the three readers.
#pragma once

#include <string>
#include <vector>

#include "archive_members.h"

namespace standin_tests {

struct HeaderShape {
  const char* label;
  std::string bytes;
  // "accepted: NAME;NAME;" with the stored names, or the exact message of the refusal.
  std::string outcome;
};

const std::vector<HeaderShape>& lzh_shapes();
const std::vector<HeaderShape>& arj_shapes();
const std::vector<HeaderShape>& zip_shapes();

// What the stand-ins make of an archive: its members listed and checked, as extraction does.
std::string outcome_of(standins::ArchiveFormat format, const std::string& bytes);

}  // namespace standin_tests
