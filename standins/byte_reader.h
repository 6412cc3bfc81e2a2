// Bounds-checked reading of little-endian fields from a header fetched into memory.
#pragma once

#include <cstdint>
#include <string>

#include "failure.h"

namespace standins {

class ByteReader {
 public:
  explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }

  // Fails unless count bytes from offset lie inside the archive.
  void require(size_t offset, size_t count) const {
    if (offset > bytes_.size() || count > bytes_.size() - offset)
      fail("damaged archive (a header runs past its end)");
  }
  uint8_t u8(size_t offset) const {
    require(offset, 1);
    return static_cast<uint8_t>(bytes_[offset]);
  }
  uint16_t u16(size_t offset) const {
    return static_cast<uint16_t>(u8(offset) | u8(offset + 1) << 8);
  }
  uint32_t u32(size_t offset) const {
    return static_cast<uint32_t>(u16(offset)) | static_cast<uint32_t>(u16(offset + 2)) << 16;
  }
  std::string text(size_t offset, size_t count) const {
    require(offset, count);
    return bytes_.substr(offset, count);
  }
  // A text ending at the next zero byte, which must exist.
  std::string terminated_text(size_t offset) const {
    require(offset, 1);
    size_t end = bytes_.find('\0', offset);
    if (end == std::string::npos) fail("damaged archive (an unterminated name)");
    return bytes_.substr(offset, end - offset);
  }

 private:
  const std::string& bytes_;
};

}  // namespace standins
