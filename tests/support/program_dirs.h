// Directories of programs that codlgen is to find along PATH.
#pragma once

#include <filesystem>

namespace testsupport {

// codlgen finds a program along PATH only when the directory, a backslash and the program's name
// fit its candidate buffer. Returns dir when the longest stand-in's name fits behind it (the limit
// the build derives, CODLGEN_STANDINS_DIR_LIMIT); otherwise copies dir's files into scratch/name and returns that, so a build tree
// that lies deep still gives a directory codlgen can search.
std::filesystem::path searchable_program_dir(const std::filesystem::path& dir,
                                             const std::filesystem::path& scratch,
                                             const char* name = "programs");

}  // namespace testsupport
