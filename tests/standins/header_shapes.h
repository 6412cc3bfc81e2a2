// Archive headers written byte by byte, a few bytes each, one per shape a header reader must
// tell apart: each with the outcome the stand-ins must reach on it, and what the real host tool
// makes of it. The same headers seed the fuzz targets of the three readers.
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
  // What the real tool makes of the bytes, run as the stand-in runs it, in an empty directory of
  // its own that it may not write outside of: "ok: " or "fails: " by its exit status, then every
  // entry it made there, in byte order, each followed by ";": "NAME" a file, "NAME/" a directory,
  // "NAME -> TARGET" a symbolic link, paths with "/", control bytes escaped.
  std::string tool;
};

const std::vector<HeaderShape>& lzh_shapes();
const std::vector<HeaderShape>& arj_shapes();
const std::vector<HeaderShape>& zip_shapes();

// What the stand-ins make of an archive: its members listed and checked, as extraction does. The
// archive is named "SHAPE" in messages.
std::string outcome_of(standins::ArchiveFormat format, const std::string& bytes);

// The same shapes as whole archives, for tests beyond the table: a self-extractor's program of
// the given size in front of an archive of one member "A.TXT".
std::string lzh_behind_program(size_t program_size);
std::string arj_behind_program(size_t program_size);

}  // namespace standin_tests
