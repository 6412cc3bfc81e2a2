/*
 * Gives the shared text buffer its single definition, in static storage.
 */
#include "shared/scratch_buffer.h"

FixedText<SCRATCH_BUFFER_SIZE> scratch_buffer;
