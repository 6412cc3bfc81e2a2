// Every composed path is held in a buffer of 80 characters: 79 and a terminator.
#pragma once

#include "platform/bounded_text.h"

constexpr size_t PATH_BUFFER_SIZE = 80;

using PathBuffer = FixedText<PATH_BUFFER_SIZE>;
