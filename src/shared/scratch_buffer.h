// The one shared buffer of the run: composed messages, cut names, and the read buffer of the file
// digest. A value composed in it lives only until the buffer's next use.
#pragma once

#include "platform/bounded_text.h"

constexpr size_t SCRATCH_BUFFER_SIZE = 32768;

extern FixedText<SCRATCH_BUFFER_SIZE> scratch_buffer;
