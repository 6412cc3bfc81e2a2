// The ways crc16_update can compute the register. Every way gives the same register; they differ
// in speed and in what the processor must offer. crc16_update takes the fastest one available.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CrcPath {
  portable,     // eight table lookups per eight bytes, on any processor
  folding128,   // carry-less multiplication on 128-bit registers
  folding512,   // carry-less multiplication on 512-bit registers
};

// Whether this processor (and this build) can run the path.
bool crc_path_available(CrcPath path);

// The path crc16_update takes: the fastest available, unless crc_use_path chose another.
CrcPath crc_path_chosen();

// Makes crc16_update take the given path, which must be available (for tests and benchmarks).
void crc_use_path(CrcPath path);

// crc16_update through the chosen path.
uint16_t crc16_update_chosen(uint16_t crc, const unsigned char* bytes, size_t count);

// The register after the bytes, computed by the given path, which must be available.
uint16_t crc16_update_on(CrcPath path, uint16_t crc, const void* data, size_t count);

// The paths themselves.
uint16_t crc16_update_portable(uint16_t crc, const unsigned char* bytes, size_t count);
uint16_t crc16_update_folding128(uint16_t crc, const unsigned char* bytes, size_t count);
uint16_t crc16_update_folding512(uint16_t crc, const unsigned char* bytes, size_t count);
