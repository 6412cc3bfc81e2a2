// The words a child program receives, built from the arguments as DOS would see its command line.
#pragma once

#include <cstddef>

// The command line DOS hands a child holds at most 127 characters.
constexpr size_t COMMAND_LINE_LIMIT = 127;

// No argument is an option text.
constexpr int NO_OPTION_TEXT = 0;

// Builds the argument words for a child from argv (argv[0] its own name, null-terminated). The
// arguments after argv[0], joined with one blank, must fit COMMAND_LINE_LIMIT. The argument at
// option_text_index (never 0) is split into the words its blanks separate; every other argument
// stays one word. Returns the null-terminated words, argv[0] first, in a table that the next call
// overwrites; null when the command line is too long.
const char* const* build_child_words(const char* const argv[], int option_text_index);
