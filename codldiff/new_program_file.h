// Writing a program file under a name that must not exist yet.
#pragma once

#include <filesystem>
#include <string>

#include "codldiff/program_sections.h"

namespace codldiff {

// Writes image to file, executable (mode 0777 less the umask, as a linker leaves a program).
// The bytes go to a temporary file beside it first, which takes the name only once it is whole
// and on disk, and never in place of an entry of that name: an existing file (the program copied
// from, say) stays as it was. Empty on success, otherwise why not.
std::string write_new_program_file(const std::filesystem::path& file, const ProgramImage& image);

}  // namespace codldiff
