// Digest settings as text, in the forms the build takes them.
#pragma once

#include <cstdint>
#include <string>

#include "index/digest_settings.h"

namespace codldiff {

// "0x" and four upper-case hexadecimal digits.
std::string crc_start_text(uint16_t start);

// The eight digits of the permutation.
std::string permutation_text(const uint8_t* permutation);

// The five settings as the build's cache variables, one "NAME=VALUE" line each:
// CODLGEN_DIGEST_CRC_START, CODLGEN_DIGEST_PERMUTATION and the three CODLGEN_EXPECTED_*_DIGEST.
std::string settings_lines(const DigestSettings& settings);

}  // namespace codldiff
