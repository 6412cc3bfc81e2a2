// The file digest: CRC and length, formatted as eight upper-case hexadecimal characters and
// rearranged by the digest permutation.
#pragma once

#include "platform/platform.h"

constexpr int DIGEST_LENGTH = 8;

// A digest as text: eight upper-case hexadecimal characters and a terminator.
using DigestText = char[DIGEST_LENGTH + 1];

// The digest of the file behind stream (opened "rb", at its first byte), in a static DigestText
// that the next call overwrites; null when the file yields fewer bytes than its length.
const char* file_digest(platform::Stream* stream);

// Rearranges the eight characters of a digest text in place by the digest permutation.
void scramble_digest(char* text);
