// codldiff codlgen [--from PROGRAM] PACKAGE_DIR OUT_FILE: writes a codlgen that accepts the update
// package in PACKAGE_DIR, a copy of a prebuilt codlgen (the installed one unless --from names
// another, such as a codlgen.exe) with a new settings record: this codldiff's digest settings and
// the digests of the package's three index files.
//
// codldiff settings PROGRAM: prints the settings that a codlgen program file holds.
#pragma once

// args are the words after the sub-command's name. Each returns the exit status: 0 on success, 1
// when refused or failed (nothing written), 2 for a wrong command line.
int run_codlgen_command(int count, char* args[]);
int run_settings_command(int count, char* args[]);
