#pragma once

// The usage text: nine texts, each with its own line breaks, then a null entry.
extern const char* const usage_lines[];

// Writes the usage text to the error stream and ends the process with status -1.
[[noreturn]] void show_usage();
