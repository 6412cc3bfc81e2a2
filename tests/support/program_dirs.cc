/*
 * Hands back a program directory as it is or, when its path is too long, a copy made once per
 * scratch and name.
 */
#include "support/program_dirs.h"

#include <string>

namespace testsupport {

namespace fs = std::filesystem;

fs::path searchable_program_dir(const fs::path& dir, const fs::path& scratch, const char* name) {
  if (dir.string().size() <= CODLGEN_STANDINS_DIR_LIMIT) return dir;
  const fs::path copy = scratch / name;
  if (!fs::exists(copy)) fs::copy(dir, copy);
  return copy;
}

}  // namespace testsupport
