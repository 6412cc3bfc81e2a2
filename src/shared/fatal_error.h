// The one way to fail: "Error: %s\n" on the error stream and the normal exit with status -1.
#pragma once

#include "platform/platform.h"

[[noreturn]] void fatal_error(const char* message);

// Formats the message with one text argument into scratch_buffer (cut to fit) and fails with it.
[[noreturn]] void fatal_error_with(const char* format, const char* argument);

// Opens a file, or fails with "Can't open file %s".
platform::Stream* open_or_die(const char* name, const char* mode);

// The messages that more than one place ends the run with.
constexpr const char* CANT_LOCATE_FORMAT = "Can't locate %s";               // a program, an archive
constexpr const char* PROGRAM_FAILED_FORMAT = "%s failed";                  // the archive program
constexpr const char* WORK_DIR_FAILURE = "Unable to create working directory";
