// An independent digest for checking the code under test: a bit-at-a-time CRC (no table), the
// digest value assembled and formatted with the standard library, the characters rearranged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace reference {

inline uint16_t crc_bitwise(uint16_t reg, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    reg ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      reg = (reg & 0x8000) ? static_cast<uint16_t>((reg << 1) ^ 0x1021) : static_cast<uint16_t>(reg << 1);
  }
  return reg;
}

// permutation: eight digits; character i of the result is character permutation[i] of the
// formatted value.
inline std::string digest(std::string_view content, uint16_t crc_start, const std::string& permutation) {
  uint16_t crc = crc_bitwise(crc_start, content);
  crc = crc_bitwise(crc, std::string_view("\0\0", 2));
  uint32_t length = static_cast<uint32_t>(content.size() % 65536);
  uint32_t low = ((length << 1) & 0xFFFE) | (crc & 1);
  uint32_t value = (static_cast<uint32_t>(crc) << 16) | low;
  char formatted[9];
  std::snprintf(formatted, sizeof formatted, "%08X", static_cast<unsigned>(value));
  std::string result(8, ' ');
  for (int i = 0; i < 8; ++i) result[i] = formatted[permutation[i] - '0'];
  return result;
}

}  // namespace reference
