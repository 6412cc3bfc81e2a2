// crc16_update takes eight bytes per step; these tests hold it to the plain definition, one bit at
// a time, on random data of every length around the step, at every alignment, from
// several start values, and when the same bytes arrive in pieces of any size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "index/crc16.h"
#include "support/reference_digest.h"

namespace {

std::vector<unsigned char> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> bytes(count);
  for (auto& b : bytes) b = static_cast<unsigned char>(generator());
  return bytes;
}

const uint16_t START_VALUES[] = {0x0000, 0xFFFF, 0x1D0F, 0x8000, 0x0001};
constexpr size_t MAX_ALIGNMENT = 8;

TEST(CrcSlicing, EqualsBitWiseForEveryLengthAlignmentAndStart) {
  const std::vector<unsigned char> data = random_bytes(600 + MAX_ALIGNMENT, 1);
  for (uint16_t start : START_VALUES)
    for (size_t offset = 0; offset < MAX_ALIGNMENT; ++offset)
      for (size_t length = 0; length <= 600; ++length) {
        const unsigned char* p = data.data() + offset;
        ASSERT_EQ(crc16_update(start, p, length), reference::crc_bitwise(start, p, length))
            << "start " << start << " offset " << offset << " length " << length;
      }
}

TEST(CrcSlicing, EqualsBitWiseOnLongRandomBuffers) {
  std::mt19937 generator(2);
  for (size_t length : {4096u, 32768u, 65535u, 65536u, 65537u, 1000003u}) {
    const std::vector<unsigned char> data = random_bytes(length + MAX_ALIGNMENT, length);
    for (size_t offset = 0; offset < MAX_ALIGNMENT; offset += 3) {
      uint16_t start = static_cast<uint16_t>(generator());
      const unsigned char* p = data.data() + offset;
      EXPECT_EQ(crc16_update(start, p, length), reference::crc_bitwise(start, p, length))
          << "length " << length << " offset " << offset;
    }
  }
}

// file_digest feeds a file through in pieces; a piece that ends inside an eight-byte step must
// leave the register exactly where the whole buffer would.
TEST(CrcSlicing, PiecesOfAnySizeGiveTheWholeBufferResult) {
  const std::vector<unsigned char> data = random_bytes(5000, 3);
  const uint16_t whole = reference::crc_bitwise(0xFFFF, data.data(), data.size());
  for (size_t piece : {1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 1023u, 4096u}) {
    uint16_t crc = 0xFFFF;
    for (size_t at = 0; at < data.size(); at += piece) {
      size_t count = std::min(piece, data.size() - at);
      crc = crc16_update(crc, data.data() + at, count);
    }
    EXPECT_EQ(crc, whole) << "piece " << piece;
  }
}

// Patterns that random data hits rarely: every byte value in each of the eight positions of a
// step, so a wrong entry of any derived row shows.
TEST(CrcSlicing, EveryByteValueInEveryStepPosition) {
  for (size_t position = 0; position < 8; ++position)
    for (unsigned value = 0; value < 256; ++value) {
      unsigned char step[16] = {};
      step[position] = static_cast<unsigned char>(value);
      step[position + 8] = static_cast<unsigned char>(value ^ 0x5A);
      for (uint16_t start : {uint16_t{0}, uint16_t{0xFFFF}})
        ASSERT_EQ(crc16_update(start, step, sizeof step), reference::crc_bitwise(start, step, sizeof step))
            << "position " << position << " value " << value;
    }
}

}  // namespace
