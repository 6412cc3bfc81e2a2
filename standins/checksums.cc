/*
 * Computes both CRCs one byte at a time from tables built at compile time, and a plain byte sum.
 */
#include "checksums.h"

#include <array>

namespace standins {
namespace {

template <typename Word, Word polynomial>
constexpr std::array<Word, 256> crc_table() {
  std::array<Word, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    Word crc = static_cast<Word>(byte);
    // The bit shifted out decides whether the polynomial is mixed in.
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<Word>((crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1);
    table[byte] = crc;
  }
  return table;
}

constexpr auto crc32_table = crc_table<uint32_t, 0xedb88320u>();
constexpr auto crc16_table = crc_table<uint16_t, 0xa001u>();

}  // namespace

uint32_t crc32(std::string_view bytes) {
  // Starting from all ones and inverting at the end gives 0 for empty input.
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) crc = crc32_table[(crc ^ byte) & 0xff] ^ (crc >> 8);
  return ~crc;
}

uint16_t crc16(std::string_view bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) crc = static_cast<uint16_t>(crc16_table[(crc ^ byte) & 0xff] ^ (crc >> 8));
  return crc;
}

uint8_t byte_sum(std::string_view bytes) {
  unsigned sum = 0;
  for (unsigned char byte : bytes) sum += byte;
  // Only the low eight bits stay: 0xff and 0x02 sum to 0x101 and give 0x01.
  return static_cast<uint8_t>(sum);
}

}  // namespace standins
