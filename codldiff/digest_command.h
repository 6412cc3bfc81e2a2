// codldiff digest FILE...: prints "DIGEST  NAME" for each file; codldiff digest --check LIST...
// reads such lines and prints "NAME: OK" or "NAME: FAILED" for each.
#pragma once

// args are the words after "digest". Returns the exit status: 0 when every file was read (and,
// with --check, matched), 1 otherwise, 2 for a wrong command line.
int run_digest_command(int count, char* args[]);
