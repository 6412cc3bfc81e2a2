// Independent models of the rules under test, written plainly with the standard library, for the
// fuzz targets to compare against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The line pieces an index file yields in text mode: carriage returns vanish, 0x1A ends the data,
// a piece ends after its line feed or after 79 characters, and a last piece without a line feed
// counts like any other.
inline std::vector<std::string> index_pieces(std::string_view bytes) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : bytes) {
    if (c == '\x1a') break;
    if (c == '\r') continue;
    piece += c;
    if (c == '\n' || piece.size() == 79) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

// The CRC one bit at a time, most significant bit first: each byte enters the top of the
// register, and the polynomial is combined whenever a set bit leaves it. Two zero bytes follow
// the data, as the digest's finish step passes them through.
inline uint16_t crc_bit_by_bit(uint16_t reg, std::string_view bytes) {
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

inline std::string digest(std::string_view bytes, uint16_t crc_start, const uint8_t permutation[8]) {
  uint16_t crc = crc_bit_by_bit(crc_bit_by_bit(crc_start, bytes), std::string_view("\0\0", 2));
  uint32_t n = static_cast<uint32_t>(bytes.size() % 65536);
  uint32_t low = ((n * 2) + (crc % 2)) % 65536;
  uint32_t value = (static_cast<uint32_t>(crc) << 16) | low;
  char formatted[16];
  std::snprintf(formatted, sizeof formatted, "%08lX", static_cast<unsigned long>(value));
  std::string scrambled(8, ' ');
  for (int i = 0; i < 8; ++i) scrambled[i] = formatted[permutation[i]];
  return scrambled;
}

inline bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline std::string trimmed(std::string text) {
  while (!text.empty() && is_white_space(text.back())) text.pop_back();
  return text;
}

// The cut name: the prefix, then at most 12 characters of the line from column on, stopping at
// its terminator; nothing when the column lies at or behind the end; then trimmed.
inline std::string cut_name(const std::string& prefix, std::string_view line, size_t column) {
  std::string line_text(line.substr(0, line.find('\0')));
  std::string field = column < line_text.size() ? line_text.substr(column, 12) : "";
  return trimmed(prefix + field);
}

inline bool forbidden_in_name(unsigned char c) {
  return c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

inline bool holds_forbidden(std::string_view text) {
  for (char c : text)
    if (forbidden_in_name(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace model
