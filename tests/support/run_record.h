// The record a fake program appends to FAKE_PROGRAM_LOG for its run (fake_log_format.h), with what
// the host tells about the run: run_record.cc for POSIX, windows/support/run_record_windows.cc for
// Windows.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The full path of the program file that runs.
std::string program_path();

// Appends the record of this run under name: the program, argv, the current directory, where
// standard output goes and whether there is a terminal (on Windows: a console).
void append_run_record(const char* log, const std::string& name, const std::vector<std::string>& argv);

}  // namespace testsupport
