// CRC-16 with the polynomial 0x1021, most significant bit first, no reflection, no final inversion.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t crc16_table[256];

// Stores the value that crc_begin hands out.
void crc_set_start(uint16_t start);
uint16_t crc_begin();
uint16_t crc16_update(uint16_t crc, const void* data, size_t count);
// The register after two more bytes of value 0.
uint16_t crc_finish(uint16_t crc);
