#pragma once

// The whole run, from the arguments to the new archive. Never returns.
[[noreturn]] void run_codlgen(int argc, char* argv[]);
