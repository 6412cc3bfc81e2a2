#include "support/program_dirs.h"

#include <string>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr size_t CANDIDATE_LIMIT = 67;
const std::string LONGEST_PROGRAM = "\\PKUNZIP.EXE";

}  // namespace

fs::path searchable_program_dir(const fs::path& dir, const fs::path& scratch, const char* name) {
  if (dir.string().size() + LONGEST_PROGRAM.size() <= CANDIDATE_LIMIT) return dir;
  const fs::path copy = scratch / name;
  if (!fs::exists(copy)) fs::copy(dir, copy);
  return copy;
}

}  // namespace testsupport
