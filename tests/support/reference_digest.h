// An independent digest for checking the code under test: the CRC one bit at a time, most
// significant bit first (no table), the digest value assembled and formatted with the standard
// library, its characters rearranged. Unit tests, end-to-end tests and the fuzz targets all
// compare against this one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace reference {

// Each byte enters the top of the register, and the polynomial is combined whenever a set bit
// leaves it.
inline uint16_t crc_bitwise(uint16_t reg, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    reg ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      bool top = (reg & 0x8000) != 0;
      reg = static_cast<uint16_t>(reg << 1);
      if (top) reg ^= 0x1021;
    }
  }
  return reg;
}

inline uint16_t crc_bitwise(uint16_t reg, const unsigned char* bytes, size_t count) {
  return crc_bitwise(reg, std::string_view(reinterpret_cast<const char*>(bytes), count));
}

// The digest of content: two zero bytes follow the data through the CRC; the length counts
// modulo 65,536 and sits above bit 0 of the CRC, so its top bit falls out. Character i of the
// result is character positions[i] of the formatted value.
inline std::string digest(std::string_view content, uint16_t crc_start, const uint8_t positions[8]) {
  uint16_t crc = crc_bitwise(crc_bitwise(crc_start, content), std::string_view("\0\0", 2));
  uint32_t length = static_cast<uint32_t>(content.size() % 65536);
  uint32_t low = (length * 2 + crc % 2) % 65536;
  uint32_t value = (static_cast<uint32_t>(crc) << 16) | low;
  char formatted[16];
  std::snprintf(formatted, sizeof formatted, "%08lX", static_cast<unsigned long>(value));
  std::string result(8, ' ');
  for (int i = 0; i < 8; ++i) result[i] = formatted[positions[i]];
  return result;
}

// The same with the permutation written as eight digits ("64201357").
inline std::string digest(std::string_view content, uint16_t crc_start, std::string_view digits) {
  uint8_t positions[8];
  for (int i = 0; i < 8; ++i) positions[i] = static_cast<uint8_t>(digits[i] - '0');
  return digest(content, crc_start, positions);
}

}  // namespace reference
