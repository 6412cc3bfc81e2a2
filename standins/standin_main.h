// The frame every stand-in runs in: its name for messages, its usage text, and one exit code per
// outcome.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace standins {

constexpr int exit_done = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

using Arguments = std::vector<std::string>;

// True when the words equal the pattern, letters compared without regard to case; a pattern
// word "*" matches any one word.
bool arguments_match(const Arguments& words, const Arguments& pattern);

// Runs work on argv[1..]. work returns false when the words are no command line of this program:
// then the usage text goes to the error stream. A Failure is reported as "NAME: message", one
// line, its control bytes escaped (escaped_text.h). First of all, a closed standard descriptor is
// given the null device, and interrupts are handled for the rest of the stand-in's life
// (interrupt_handling.h).
int run_standin(const char* name, const char* usage, int argc, char** argv,
                const std::function<bool(const Arguments&)>& work);

}  // namespace standins
