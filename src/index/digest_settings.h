// The digest settings, fixed when codlgen is built; they must equal those of the producer of the
// index files.
#pragma once

#include <cstdint>

struct DigestSettings {
  // The value the CRC register holds before the first byte of every file.
  uint16_t digest_crc_start;
  // Character i of the scrambled text is character digest_permutation[i] of the formatted value.
  uint8_t digest_permutation[8];
  const char* expected_ndx_digest;
  const char* expected_old_digest;
  const char* expected_new_digest;
};

// Provided by exactly one of the settings libraries linked into a program.
const DigestSettings& digest_settings();
