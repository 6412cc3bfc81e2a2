// The built-in digest code without expected digests, for codldiff: the build computes the
// expected digests with codldiff, so codldiff must not depend on them.
#include "index/digest_settings.h"

#include "codlgen_digest_settings.h"

namespace {

// Matches no digest, which is always eight hexadecimal characters.
constexpr const char* NO_EXPECTED_DIGEST = "--------";

}  // namespace

const DigestSettings& digest_settings() {
  static const DigestSettings settings = {
      CODLGEN_CRC_START_VALUE, {CODLGEN_PERMUTATION_VALUES}, NO_EXPECTED_DIGEST,
      NO_EXPECTED_DIGEST,      NO_EXPECTED_DIGEST,
  };
  return settings;
}
