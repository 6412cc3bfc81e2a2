// The digest settings built into the installed codlgen.
#include "index/digest_settings.h"

#include "codlgen_digest_settings.h"
#include "codlgen_expected_digests.h"

const DigestSettings& digest_settings() {
  static const DigestSettings settings = {
      CODLGEN_CRC_START_VALUE,        {CODLGEN_PERMUTATION_VALUES},
      CODLGEN_EXPECTED_NDX_VALUE,     CODLGEN_EXPECTED_OLD_VALUE,
      CODLGEN_EXPECTED_NEW_VALUE,
  };
  return settings;
}
