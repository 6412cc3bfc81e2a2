// Every CRC path this processor has against the byte-wise loop over the table. Input: two bytes
// of start value, two bytes that choose where the data is split into two pieces, then the data.
#include <cstdint>
#include <string>

#include "fuzz_seam.h"
#include "index/crc16.h"
#include "index/crc16_paths.h"

namespace {

constexpr size_t HEADER_SIZE = 4;

uint16_t bytewise(uint16_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ crc16_table[(crc >> 8) ^ bytes[i]]);
  return crc;
}

std::string name_of(CrcPath path) {
  switch (path) {
    case CrcPath::portable: return "portable";
    case CrcPath::folding128: return "folding128";
    case CrcPath::folding512: return "folding512";
  }
  return "unknown";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  const uint16_t start = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const uint8_t* bytes = data + HEADER_SIZE;
  const size_t count = size - HEADER_SIZE;
  const size_t split = count == 0 ? 0 : static_cast<size_t>(data[2] << 8 | data[3]) % (count + 1);
  const uint16_t expected = bytewise(start, bytes, count);
  for (CrcPath path : {CrcPath::portable, CrcPath::folding128, CrcPath::folding512}) {
    if (!crc_path_available(path)) continue;
    if (crc16_update_on(path, start, bytes, count) != expected)
      fuzzing::finding(name_of(path) + " differs from the byte-wise loop over " + std::to_string(count) + " bytes");
    uint16_t in_two = crc16_update_on(path, crc16_update_on(path, start, bytes, split), bytes + split, count - split);
    if (in_two != expected)
      fuzzing::finding(name_of(path) + " differs in two pieces split at " + std::to_string(split) + " of " +
                       std::to_string(count));
  }
  return 0;
}
