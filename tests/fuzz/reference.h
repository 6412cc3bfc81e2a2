// Independent models of the rules under test, written plainly with the standard library, for the
// fuzz targets to compare against (the digest's is support/reference_digest.h).
#pragma once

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
