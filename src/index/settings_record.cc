/*
 * Checks a settings record's fixed fields, permutation and digests before it writes to the
 * caller's settings, so a refused record leaves them unchanged.
 */
#include "index/settings_record.h"

namespace {

uint16_t little_endian(const uint8_t (&bytes)[2]) {
  // Low byte first: 0x40, 0x00 gives 64.
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool is_permutation(const uint8_t (&permutation)[8]) {
  unsigned seen = 0;
  for (uint8_t digit : permutation) {
    if (digit > 7) return false;
    // Eight digits of at most 7 set all eight bits only when none repeats: 0, 0, 2 to 7 leave bit
    // 1 clear and give 0xFD.
    seen |= 1u << digit;
  }
  return seen == 0xFFu;
}

bool is_digest_text(const DigestText& text) {
  for (int i = 0; i < DIGEST_LENGTH; ++i) {
    char c = text[i];
    // Lower case is refused: computed digests are upper-case and are compared byte by byte.
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return text[DIGEST_LENGTH] == '\0';
}

bool has_magic(const SettingsRecord& record) {
  for (int i = 0; i < SETTINGS_MAGIC_LENGTH; ++i)
    if (record.magic[i] != SETTINGS_MAGIC[i]) return false;
  return true;
}

bool reserved_is_zero(const SettingsRecord& record) {
  for (uint8_t byte : record.reserved)
    if (byte != 0) return false;
  return true;
}

}  // namespace

bool read_settings_record(const SettingsRecord& record, DigestSettings& settings) {
  if (!has_magic(record) || little_endian(record.layout) != SETTINGS_LAYOUT ||
      little_endian(record.size) != SETTINGS_RECORD_SIZE || !reserved_is_zero(record))
    return false;
  if (!is_permutation(record.permutation) || !is_digest_text(record.ndx_digest) ||
      !is_digest_text(record.old_digest) || !is_digest_text(record.new_digest))
    return false;
  settings.digest_crc_start = little_endian(record.crc_start);
  for (int i = 0; i < 8; ++i) settings.digest_permutation[i] = record.permutation[i];
  // These pointers lead into the record, so it must outlive the settings.
  settings.expected_ndx_digest = record.ndx_digest;
  settings.expected_old_digest = record.old_digest;
  settings.expected_new_digest = record.new_digest;
  return true;
}
