// The digest settings built into the installed codlgen: a settings record in a section of its
// own (index/settings_record.h), which holds the build's settings until codldiff writes others
// into a copy of the program.
#include "index/digest_settings.h"
#include "index/settings_record.h"

#include "codlgen_digest_settings.h"
#include "codlgen_expected_digests.h"

namespace {

constexpr DigestSettings BUILD_SETTINGS = {
    CODLGEN_CRC_START_VALUE,        {CODLGEN_PERMUTATION_VALUES},
    CODLGEN_EXPECTED_NDX_VALUE,     CODLGEN_EXPECTED_OLD_VALUE,
    CODLGEN_EXPECTED_NEW_VALUE,
};

// Kept, and kept whole, although the program takes only its address.
__attribute__((section(CODLGEN_SETTINGS_SECTION), used)) constexpr SettingsRecord SETTINGS_RECORD =
    make_settings_record(BUILD_SETTINGS);

// Matches no digest, which is always eight hexadecimal characters.
constexpr const char* NO_EXPECTED_DIGEST = "--------";

// The record as the program file holds it. The compiler knows what the build wrote there, but a
// copy may hold another record: the empty asm hides where the pointer leads, so every field is
// read from the file's bytes. A record that is not one of this layout accepts no index file.
DigestSettings settings_from_record() {
  const SettingsRecord* record = &SETTINGS_RECORD;
  __asm__("" : "+r"(record));
  DigestSettings settings = {0, {0, 1, 2, 3, 4, 5, 6, 7}, NO_EXPECTED_DIGEST, NO_EXPECTED_DIGEST,
                             NO_EXPECTED_DIGEST};
  DigestSettings recorded{};
  if (read_settings_record(*record, recorded)) settings = recorded;
  return settings;
}

}  // namespace

const DigestSettings& digest_settings() {
  static const DigestSettings settings = settings_from_record();
  return settings;
}
