// The one command line that Windows hands a child, built from argument words so that the child's
// C runtime splits it back into exactly those words.
#pragma once

#include <cstddef>

namespace platform {

// Writes the words (argv[0] the program's own name, null-terminated) into out[0..capacity).
// False when the line does not fit, or when the program's name holds a double quote, which a
// C runtime cannot take back from the first word.
bool build_command_line(const char* const argv[], char* out, size_t capacity);

}  // namespace platform
