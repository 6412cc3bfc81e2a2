// codldiff digest FILE...: prints the digest of each file, one per line.
#pragma once

// args are the words after "digest". Returns the exit status.
int run_digest_command(int count, char* args[]);
