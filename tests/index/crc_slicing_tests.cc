// Every way of computing the CRC register (the eight-bytes-per-step tables and the carry-less
// folding on 128-bit and 512-bit registers) held to the plain definition, one bit at a time: on
// random data of every length up to 600 at every alignment in a cache line, from several start
// values, on long buffers, and when the same bytes arrive in pieces of any size. A path the
// processor lacks is skipped, not passed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "index/crc16.h"
#include "index/crc16_paths.h"
#include "support/reference_digest.h"

namespace {

uint16_t reference_bit_step(uint16_t crc, unsigned char byte) { return reference::crc_bitwise(crc, &byte, 1); }

std::vector<unsigned char> random_bytes(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<unsigned char> bytes(count);
  for (auto& b : bytes) b = static_cast<unsigned char>(generator());
  return bytes;
}

const uint16_t START_VALUES[] = {0x0000, 0xFFFF, 0x1D0F, 0x8000, 0x0001};
constexpr size_t ALIGNMENTS = 64;
constexpr size_t MAX_LENGTH = 600;

std::string path_name(CrcPath path) {
  switch (path) {
    case CrcPath::portable: return "portable";
    case CrcPath::folding128: return "folding128";
    case CrcPath::folding512: return "folding512";
  }
  return "unknown";
}

class EveryPath : public testing::TestWithParam<CrcPath> {
 protected:
  void SetUp() override {
    if (!crc_path_available(GetParam())) GTEST_SKIP() << path_name(GetParam()) << " needs instructions this processor lacks";
  }
  uint16_t update(uint16_t crc, const unsigned char* bytes, size_t count) {
    return crc16_update_on(GetParam(), crc, bytes, count);
  }
};

// The buffer starts on a 64-byte boundary, so offset k is alignment k; the reference grows with
// the length one byte at a time.
TEST_P(EveryPath, EqualsBitWiseForEveryLengthAlignmentAndStart) {
  std::vector<unsigned char> storage(MAX_LENGTH + 2 * ALIGNMENTS);
  unsigned char* aligned = storage.data() + (ALIGNMENTS - reinterpret_cast<uintptr_t>(storage.data()) % ALIGNMENTS);
  const std::vector<unsigned char> data = random_bytes(MAX_LENGTH + ALIGNMENTS, 1);
  std::copy(data.begin(), data.end(), aligned);
  for (uint16_t start : START_VALUES)
    for (size_t offset = 0; offset < ALIGNMENTS; ++offset) {
      const unsigned char* p = aligned + offset;
      uint16_t expected = start;
      for (size_t length = 0; length <= MAX_LENGTH; ++length) {
        ASSERT_EQ(update(start, p, length), expected)
            << "start " << start << " alignment " << offset << " length " << length;
        expected = reference_bit_step(expected, p[length]);
      }
    }
}

TEST_P(EveryPath, EqualsBitWiseOnLongBuffers) {
  std::mt19937 generator(2);
  for (size_t length : {4096u, 32767u, 32768u, 65535u, 65536u, 65537u, 1000003u}) {
    const std::vector<unsigned char> data = random_bytes(length + ALIGNMENTS, static_cast<uint32_t>(length));
    for (size_t offset = 0; offset < ALIGNMENTS; offset += 13) {
      uint16_t start = static_cast<uint16_t>(generator());
      const unsigned char* p = data.data() + offset;
      EXPECT_EQ(update(start, p, length), reference::crc_bitwise(start, p, length))
          << "length " << length << " offset " << offset;
    }
  }
}

// file_digest feeds a file through in pieces; a piece that ends inside a step or a block, or is
// too short to fold, must leave the register exactly where the whole buffer would.
TEST_P(EveryPath, PiecesInSequenceGiveTheWholeBufferResult) {
  const std::vector<unsigned char> data = random_bytes(20000, 3);
  const uint16_t whole = reference::crc_bitwise(0xFFFF, data.data(), data.size());
  for (size_t piece : {1u, 3u, 8u, 15u, 16u, 17u, 63u, 64u, 127u, 128u, 129u, 511u, 512u, 513u, 1023u, 4096u, 8191u}) {
    uint16_t crc = 0xFFFF;
    for (size_t at = 0; at < data.size(); at += piece) crc = update(crc, data.data() + at, std::min(piece, data.size() - at));
    EXPECT_EQ(crc, whole) << "piece " << piece;
  }
  // Pieces of random sizes, so that each path starts at every kind of position.
  std::mt19937 generator(4);
  for (int round = 0; round < 20; ++round) {
    uint16_t crc = 0xFFFF;
    for (size_t at = 0; at < data.size();) {
      size_t piece = std::min<size_t>(generator() % 1500, data.size() - at);
      crc = update(crc, data.data() + at, piece);
      at += piece;
    }
    EXPECT_EQ(crc, whole) << "round " << round;
  }
}

// Patterns that random data hits rarely: every byte value at each position of a cache line, in
// a buffer long enough for every path to fold, so a wrong factor for any block position shows.
TEST_P(EveryPath, EveryByteValueAtEveryPositionOfALine) {
  for (size_t position = 0; position < 64; ++position)
    for (unsigned value = 0; value < 256; ++value) {
      std::vector<unsigned char> buffer(1100, 0);
      buffer[position] = static_cast<unsigned char>(value);
      buffer[position + 512] = static_cast<unsigned char>(value ^ 0x5A);
      buffer[buffer.size() - 1 - position] = static_cast<unsigned char>(~value);
      for (uint16_t start : {uint16_t{0}, uint16_t{0xFFFF}})
        ASSERT_EQ(update(start, buffer.data(), buffer.size()), reference::crc_bitwise(start, buffer.data(), buffer.size()))
            << "position " << position << " value " << value;
    }
}

INSTANTIATE_TEST_SUITE_P(CrcPaths, EveryPath,
                         testing::Values(CrcPath::portable, CrcPath::folding128, CrcPath::folding512),
                         [](const testing::TestParamInfo<CrcPath>& info) { return path_name(info.param); });

// crc16_update, whichever path it chose, and after a path is forced on it; crc_path_chosen names
// the function that crc16_update calls.
TEST(CrcChosenPath, Crc16UpdateEqualsBitWiseOnEveryAvailablePath) {
  const std::vector<unsigned char> data = random_bytes(70000, 5);
  const uint16_t expected = reference::crc_bitwise(0x1D0F, data.data(), data.size());
  EXPECT_EQ(crc16_update(0x1D0F, data.data(), data.size()), expected) << path_name(crc_path_chosen());
  const CrcPath chosen = crc_path_chosen();
  for (CrcPath path : {CrcPath::portable, CrcPath::folding128, CrcPath::folding512}) {
    if (!crc_path_available(path)) continue;
    crc_use_path(path);
    EXPECT_EQ(path_name(crc_path_chosen()), path_name(path));
    EXPECT_EQ(crc16_update(0x1D0F, data.data(), data.size()), expected) << path_name(path);
  }
  crc_use_path(chosen);
}

// The processor's features as the kernel reports them: the words of the first "flags" line of
// /proc/cpuinfo (x86 only; other processors have no such line).
std::set<std::string> kernel_cpu_flags(bool& readable) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  readable = static_cast<bool>(cpuinfo);
  std::set<std::string> flags;
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("flags", 0) != 0 || line.find(':') == std::string::npos) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;) flags.insert(word);
    break;
  }
  return flags;
}

// The Windows build leaves the 512-bit registers alone: its compiler does not align the stack for
// them.
#ifdef _WIN32
constexpr bool BUILT_FOR_512_BITS = false;
#else
constexpr bool BUILT_FOR_512_BITS = true;
#endif

// The choice held to the processor as the kernel describes it, not as the dispatch detects it:
// the 512-bit folding where the processor has the 512-bit registers and their carry-less
// multiplication, the 128-bit folding where it has only PCLMULQDQ (with SSSE3's byte shuffle),
// the tables elsewhere. Each folding is offered exactly where the processor has what it needs,
// the 128-bit one also beside the 512-bit one.
TEST(CrcChosenPath, IsTheFastestPathTheProcessorOffers) {
  bool readable = false;
  const std::set<std::string> flags = kernel_cpu_flags(readable);
  if (!readable) GTEST_SKIP() << "no /proc/cpuinfo to learn the processor's features from";
  auto has = [&](const char* flag) { return flags.count(flag) != 0; };
  const bool folds_128 = has("pclmulqdq") && has("ssse3");
  const bool folds_512 = BUILT_FOR_512_BITS && folds_128 && has("avx512f") && has("avx512bw") && has("vpclmulqdq");
  const CrcPath expected = folds_512 ? CrcPath::folding512 : folds_128 ? CrcPath::folding128 : CrcPath::portable;
  const std::vector<unsigned char> data = random_bytes(4096, 6);
  EXPECT_EQ(crc16_update(0xFFFF, data.data(), data.size()), reference::crc_bitwise(0xFFFF, data.data(), data.size()));

  EXPECT_EQ(path_name(crc_path_chosen()), path_name(expected));
  EXPECT_EQ(crc_path_available(CrcPath::folding128), folds_128);
  EXPECT_EQ(crc_path_available(CrcPath::folding512), folds_512);
  EXPECT_TRUE(crc_path_available(CrcPath::portable));
}

}  // namespace
