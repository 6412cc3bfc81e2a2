#pragma once

// Writes the usage text to the error stream and ends the process with status -1.
[[noreturn]] void show_usage();
