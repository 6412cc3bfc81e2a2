// The file digest: CRC and length, formatted as eight upper-case hexadecimal characters and
// rearranged by the digest permutation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr int DIGEST_LENGTH = 8;

// A digest as text: eight upper-case hexadecimal characters and a terminator.
using DigestText = char[DIGEST_LENGTH + 1];

// The digest of the file behind stream (opened "rb", at its first byte), in a static DigestText
// that the next call overwrites; null when the file yields fewer bytes than its length. The file
// is read in pieces of scratch_buffer.
const char* file_digest(platform::Stream* stream);

// The digest of a file's bytes handed in piece by piece, in order, for a program that reads the
// file its own way: digest_begin, digest_add for every piece, then digest_end, which gives the
// same text as file_digest over those bytes, in the same static DigestText.
struct DigestSum {
  uint16_t crc;
  long long length;
};
DigestSum digest_begin();
void digest_add(DigestSum& sum, const void* bytes, size_t count);
const char* digest_end(const DigestSum& sum);

// Rearranges the eight characters of a digest text in place by the digest permutation.
void scramble_digest(char* text);
