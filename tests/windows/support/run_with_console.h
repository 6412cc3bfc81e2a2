// Running a program with a console of its own, the Windows counterpart of a terminal. Wine gives
// it a console without a window; what the program writes to "CON" goes there, not to the files
// that RunOptions names.
#pragma once

#include "support/run_program.h"

namespace testsupport {

RunResult run_program_with_console(const std::filesystem::path& program,
                                   const std::vector<std::string>& args, const RunOptions& options);

}  // namespace testsupport
