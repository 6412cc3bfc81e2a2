#include "escaped_text.h"

#include <cstdint>

namespace standins {
namespace {

void append_hex(std::string& out, unsigned char byte) {
  const char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0x0f];
}

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 character at the start of bytes that is shown as it is, or 0:
// no overlong form, no surrogate, nothing beyond U+10FFFF, and no C1 control character.
size_t printable_character_length(std::string_view bytes) {
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || bytes.size() < length) return 0;
  uint32_t code = lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(next)) return 0;
    code = code << 6 | (next & 0x3f);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code <= 0x9f) return 0;  // a C1 control character
  return length;
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7f) {
      out += static_cast<char>(byte);
      ++i;
    } else if (size_t length = byte >= 0x80 ? printable_character_length(bytes.substr(i)) : 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      if (byte == '\n')
        out += "\\n";
      else if (byte == '\r')
        out += "\\r";
      else if (byte == '\t')
        out += "\\t";
      else
        append_hex(out, byte);
      ++i;
    }
  }
  return out;
}

}  // namespace standins
