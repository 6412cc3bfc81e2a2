/*
 * Hands the arguments to run_codlgen, which ends the process itself.
 */
#include "run/run_sequence.h"

int main(int argc, char* argv[]) { run_codlgen(argc, argv); }
