// The file digest: CRC and length, formatted as eight upper-case hexadecimal characters and
// rearranged by the digest permutation.
#pragma once

#include "platform/platform.h"

constexpr size_t DIGEST_TEXT_SIZE = 9;  // eight characters and a terminator

// The digest of the file behind stream (opened "rb", at its first byte), in a static buffer that
// the next call overwrites; null when the file yields fewer bytes than its length.
const char* file_digest(platform::Stream* stream);

// Rearranges the eight characters of a digest text in place by the digest permutation.
void scramble_digest(char* text);
