#include "codldiff/settings_text.h"

#include <cstdio>

namespace codldiff {

std::string crc_start_text(uint16_t start) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(start));
  return text;
}

std::string permutation_text(const uint8_t* permutation) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += static_cast<char>('0' + permutation[i]);
  return text;
}

std::string settings_lines(const DigestSettings& settings) {
  return "CODLGEN_DIGEST_CRC_START=" + crc_start_text(settings.digest_crc_start) + "\n" +
         "CODLGEN_DIGEST_PERMUTATION=" + permutation_text(settings.digest_permutation) + "\n" +
         "CODLGEN_EXPECTED_NDX_DIGEST=" + settings.expected_ndx_digest + "\n" +
         "CODLGEN_EXPECTED_OLD_DIGEST=" + settings.expected_old_digest + "\n" +
         "CODLGEN_EXPECTED_NEW_DIGEST=" + settings.expected_new_digest + "\n";
}

}  // namespace codldiff
