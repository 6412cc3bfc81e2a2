// The settings record: the digest settings and the three expected index digests that a codlgen
// program carries, as one fixed block of bytes in a section of its own. The program reads its
// settings from the record and from nowhere else; codldiff finds the section in a prebuilt
// program, checks the record and writes a new one into a copy, so that the copy accepts another
// update package without being built again.
//
// Every field is a byte array, multi-byte numbers little-endian, so the layout is the same for
// every host and compiler and the record holds no pointer (nothing for the loader to relocate).
#pragma once

#include <cstdint>

#include "index/digest_settings.h"
#include "index/file_digest.h"

// The section's name in the program file: eight characters, the most a Windows image keeps. A
// macro as well, for the attribute that places the record.
#define CODLGEN_SETTINGS_SECTION ".codlset"
constexpr const char* SETTINGS_SECTION_NAME = CODLGEN_SETTINGS_SECTION;

constexpr int SETTINGS_MAGIC_LENGTH = 16;
// Sixteen characters, no terminator.
constexpr const char SETTINGS_MAGIC[SETTINGS_MAGIC_LENGTH + 1] = "CODLGEN SETTINGS";
// Raised whenever a field changes place or meaning, so that a reader of one layout refuses a
// record of another.
constexpr uint16_t SETTINGS_LAYOUT = 1;

struct SettingsRecord {
  char magic[SETTINGS_MAGIC_LENGTH];
  uint8_t layout[2];
  uint8_t size[2];  // the size of the whole record
  uint8_t crc_start[2];
  uint8_t permutation[8];
  DigestText ndx_digest;  // eight upper-case hexadecimal characters and a terminator
  DigestText old_digest;
  DigestText new_digest;
  uint8_t reserved[7];  // zero; rounds the record to 64 bytes, the size of its section
};

constexpr uint16_t SETTINGS_RECORD_SIZE = 64;
static_assert(sizeof(SettingsRecord) == SETTINGS_RECORD_SIZE);
static_assert(alignof(SettingsRecord) == 1);

// The record for settings: magic, layout and size filled in, the digests copied (DIGEST_LENGTH
// characters each). A constant expression, so that a program's record is part of its file.
constexpr SettingsRecord make_settings_record(const DigestSettings& settings) {
  SettingsRecord record{};
  for (int i = 0; i < SETTINGS_MAGIC_LENGTH; ++i) record.magic[i] = SETTINGS_MAGIC[i];
  record.layout[0] = SETTINGS_LAYOUT & 0xFF;
  record.layout[1] = SETTINGS_LAYOUT >> 8;
  record.size[0] = SETTINGS_RECORD_SIZE & 0xFF;
  record.size[1] = SETTINGS_RECORD_SIZE >> 8;
  record.crc_start[0] = static_cast<uint8_t>(settings.digest_crc_start & 0xFF);
  record.crc_start[1] = static_cast<uint8_t>(settings.digest_crc_start >> 8);
  for (int i = 0; i < 8; ++i) record.permutation[i] = settings.digest_permutation[i];
  for (int i = 0; i < DIGEST_LENGTH; ++i) {
    record.ndx_digest[i] = settings.expected_ndx_digest[i];
    record.old_digest[i] = settings.expected_old_digest[i];
    record.new_digest[i] = settings.expected_new_digest[i];
  }
  return record;
}

// Whether the record is one of this layout and every field holds a value it may hold (the
// permutation a permutation of 0-7, each digest eight upper-case hexadecimal characters). When it
// is, fills settings, whose digests then point into the record.
bool read_settings_record(const SettingsRecord& record, DigestSettings& settings);
