// Digest settings taken from the environment, for test programs only; the installed codlgen never
// links this. CODLGEN_TEST_CRC_START (a C number), CODLGEN_TEST_PERMUTATION (8 digits) and
// CODLGEN_TEST_NDX_DIGEST, CODLGEN_TEST_OLD_DIGEST, CODLGEN_TEST_NEW_DIGEST; anything missing or
// malformed falls back to zero start, the identity permutation and digests that match nothing.
#include <cstdlib>
#include <cstring>

#include "index/digest_settings.h"
#include "platform/platform.h"

namespace {

const char* digest_or_none(const char* name) {
  const char* value = platform::get_env(name);
  return value ? value : "--------";
}

uint8_t permutation_digit(const char* text, int i) {
  if (!text || std::strlen(text) != 8 || text[i] < '0' || text[i] > '7') return static_cast<uint8_t>(i);
  return static_cast<uint8_t>(text[i] - '0');
}

DigestSettings settings_from_environment() {
  DigestSettings settings{};
  const char* start = platform::get_env("CODLGEN_TEST_CRC_START");
  settings.digest_crc_start = start ? static_cast<uint16_t>(std::strtoul(start, nullptr, 0)) : 0;
  const char* permutation = platform::get_env("CODLGEN_TEST_PERMUTATION");
  for (int i = 0; i < 8; ++i) settings.digest_permutation[i] = permutation_digit(permutation, i);
  settings.expected_ndx_digest = digest_or_none("CODLGEN_TEST_NDX_DIGEST");
  settings.expected_old_digest = digest_or_none("CODLGEN_TEST_OLD_DIGEST");
  settings.expected_new_digest = digest_or_none("CODLGEN_TEST_NEW_DIGEST");
  return settings;
}

}  // namespace

const DigestSettings& digest_settings() {
  static const DigestSettings settings = settings_from_environment();
  return settings;
}
