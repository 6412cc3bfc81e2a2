/*
 * Defines the shared directory argument pointer, null until it is set.
 */
#include "shared/run_arguments.h"

const char* old_codl_dir = nullptr;
