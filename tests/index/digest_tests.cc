// The CRC module and the file digest, checked against known values and an independent reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "shared/scratch_buffer.h"
#include "index/crc16.h"
#include "index/file_digest.h"
#include "platform/platform.h"
#include "platform/testing/hooks.h"
#include "support/files.h"
#include "support/reference_digest.h"
#include "support/temp_dir.h"
#include "test_settings.h"

namespace {

TEST(Crc16, UpdateWithNoBytesKeepsTheRegister) {
  const char data[] = "ignored";
  EXPECT_EQ(crc16_update(0xBEEF, data, 0), 0xBEEF);
}

// The published check values over "123456789" of the CCITT CRCs that start from 0x0000, 0xFFFF
// and 0x1D0F.
TEST(Crc16, UpdateGivesTheKnownCheckValues) {
  const char check[] = "123456789";
  EXPECT_EQ(crc16_update(0x0000, check, 9), 0x31C3);
  EXPECT_EQ(crc16_update(0xFFFF, check, 9), 0x29B1);
  EXPECT_EQ(crc16_update(0x1D0F, check, 9), 0xE5CC);
}

TEST(Crc16, FinishPassesTwoZeroBytesThroughTheRegister) {
  for (uint16_t reg : {0x0000, 0x0001, 0x29B1, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(reg);
    EXPECT_EQ(crc_finish(reg), reference::crc_bitwise(reg, std::string_view("\0\0", 2)));
  }
}

TEST(Crc16, UpdateInPiecesEqualsUpdateAtOnce) {
  const char text[] = "a longer text, fed in two pieces";
  size_t length = std::strlen(text);
  EXPECT_EQ(crc16_update(crc16_update(0x1234, text, 5), text + 5, length - 5),
            crc16_update(0x1234, text, length));
}

TEST(Crc16, BeginHandsOutTheStoredStart) {
  crc_set_start(0x1D0F);
  EXPECT_EQ(crc_begin(), 0x1D0F);
  crc_set_start(0xFFFF);
  EXPECT_EQ(crc_begin(), 0xFFFF);
}

TEST(ScrambleDigest, CharacterIComesFromPositionPofI) {
  test_settings::use({0, "64201357"});
  char text[] = "01234567";
  scramble_digest(text);
  EXPECT_STREQ(text, "64201357");
  test_settings::use({0, "10325476"});
  char hex[] = "ABCDEF01";
  scramble_digest(hex);
  EXPECT_STREQ(hex, "BADCFE10");
}

std::string patterned_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + (i >> 9)) & 0xFF);
  return bytes;
}

std::string digest_of_file(const std::filesystem::path& path) {
  platform::Stream* stream = platform::open_stream(path.c_str(), "rb");
  if (stream == nullptr) return "(cannot open)";
  const char* digest = file_digest(stream);
  std::string result = digest ? digest : "(none)";
  platform::close_stream(stream);
  return result;
}

struct DigestCase {
  const char* label;
  std::string content;
};

std::vector<DigestCase> digest_cases() {
  std::string long_file = patterned_bytes(100000);
  std::string long_file_changed_at_end = long_file;
  long_file_changed_at_end.back() ^= 0x01;
  return {
      {"empty", ""},
      {"one byte", "A"},
      {"text with CR LF and bytes behind 0x1A", "first\r\nsecond\r\n\x1A" "after the mark\r\n"},
      {"20000 bytes: bit 14 of the length set", patterned_bytes(20000)},
      {"exactly 32768 bytes", patterned_bytes(32768)},
      {"40000 bytes", patterned_bytes(40000)},
      {"exactly 65536 bytes", patterned_bytes(65536)},
      {"100000 bytes", long_file},
      {"100000 bytes, last byte changed", long_file_changed_at_end},
  };
}

const test_settings::Settings SETTINGS[] = {{0xFFFF, "64201357"}, {0x1D0F, "70615243"}};

TEST(FileDigest, EqualsTheReferenceForFilesOfEverySizeUnderTwoSettings) {
  testsupport::TempDir dir;
  for (const test_settings::Settings& settings : SETTINGS) {
    test_settings::use(settings);
    for (const DigestCase& c : digest_cases()) {
      SCOPED_TRACE(std::string(c.label) + ", start " + std::to_string(settings.crc_start));
      testsupport::write_file(dir / "member.dat", c.content);
      EXPECT_EQ(digest_of_file(dir / "member.dat"),
                reference::digest(c.content, settings.crc_start, settings.permutation));
      // The file's bytes passed through scratch_buffer, which must still hold a terminated text.
      EXPECT_EQ(scratch_buffer.length(), 0u);
    }
  }
}

// A program that reads a file its own way hands its bytes in, in pieces of any size, and gets the
// text file_digest gives.
TEST(DigestInPieces, EqualsTheReferenceWhateverThePieces) {
  for (const test_settings::Settings& settings : SETTINGS) {
    test_settings::use(settings);
    for (const DigestCase& c : digest_cases()) {
      for (size_t piece : {size_t{1}, size_t{7}, size_t{32769}, c.content.size() + 1}) {
        SCOPED_TRACE(std::string(c.label) + ", pieces of " + std::to_string(piece));
        DigestSum sum = digest_begin();
        for (size_t at = 0; at < c.content.size(); at += piece)
          digest_add(sum, c.content.data() + at, std::min(piece, c.content.size() - at));
        EXPECT_EQ(std::string(digest_end(sum)), reference::digest(c.content, settings.crc_start, settings.permutation));
      }
    }
  }
}

// Every byte counts, also the last one of a file far longer than the read buffer, and the length
// term keeps only 15 bits, so 32768 and 0 bytes differ in the CRC alone.
TEST(FileDigest, ChangesWithTheLastByteOfALongFileAndDropsBit15OfTheLength) {
  test_settings::use({0x0000, "01234567"});
  testsupport::TempDir dir;
  std::string long_file = patterned_bytes(100000);
  testsupport::write_file(dir / "a", long_file);
  long_file.back() ^= 0x80;
  testsupport::write_file(dir / "b", long_file);
  EXPECT_NE(digest_of_file(dir / "a"), digest_of_file(dir / "b"));

  testsupport::write_file(dir / "empty", "");
  testsupport::write_file(dir / "full", patterned_bytes(32768));
  std::string empty = digest_of_file(dir / "empty");
  std::string full = digest_of_file(dir / "full");
  // With the identity permutation the low four characters are the length term and CRC bit 0.
  EXPECT_EQ(empty.substr(4, 3), "000");
  EXPECT_EQ(full.substr(4, 3), "000");
}

TEST(FileDigest, SameBytesUnderAnotherNameGiveTheSameDigest) {
  test_settings::use({0xFFFF, "64201357"});
  testsupport::TempDir dir;
  testsupport::write_file(dir / "one.txt", "same bytes\r\n");
  testsupport::write_file(dir / "OTHER.BIN", "same bytes\r\n");
  EXPECT_EQ(digest_of_file(dir / "one.txt"), digest_of_file(dir / "OTHER.BIN"));
}

TEST(FileDigest, ASecondCallOverwritesTheFirstText) {
  test_settings::use({0xFFFF, "64201357"});
  testsupport::TempDir dir;
  testsupport::write_file(dir / "a", "first");
  testsupport::write_file(dir / "b", "second");
  platform::Stream* a = platform::open_stream((dir / "a").c_str(), "rb");
  platform::Stream* b = platform::open_stream((dir / "b").c_str(), "rb");
  ASSERT_TRUE(a && b);
  const char* first = file_digest(a);
  const char* second = file_digest(b);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::string(second), reference::digest("second", 0xFFFF, "64201357"));
  platform::close_stream(a);
  platform::close_stream(b);
}

// A stream that cannot be read back in full (here one whose reopening failed) has no digest, and
// the text of the previous digest stays as it was.
TEST(FileDigest, NoDigestWhenFewerBytesArriveThanTheLength) {
  test_settings::use({0xFFFF, "64201357"});
  testsupport::TempDir dir;
  testsupport::write_file(dir / "good", "good content");
  testsupport::write_file(dir / "index", "some index content\n");
  platform::Stream* good = platform::open_stream((dir / "good").c_str(), "rb");
  ASSERT_NE(good, nullptr);
  const char* previous = file_digest(good);
  ASSERT_NE(previous, nullptr);
  std::string previous_text = previous;

  platform::Stream* broken = platform::open_stream((dir / "index").c_str(), "r");
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(platform::reopen_stream(broken, (dir / "missing").c_str(), "rb"));
  EXPECT_EQ(file_digest(broken), nullptr);
  EXPECT_EQ(std::string(previous), previous_text);

  // A read error in the middle of a long file.
  testsupport::write_file(dir / "long", patterned_bytes(100000));
  platform::Stream* failing = platform::open_stream((dir / "long").c_str(), "rb");
  ASSERT_NE(failing, nullptr);
  platform::testing::fail_call("read", 2, EIO);
  EXPECT_EQ(file_digest(failing), nullptr);
  platform::testing::reset();

  // A stream already behind its first byte yields fewer bytes than the file's length.
  platform::Stream* moved = platform::open_stream((dir / "index").c_str(), "rb");
  ASSERT_NE(moved, nullptr);
  ASSERT_TRUE(platform::seek_to(moved, 5));
  EXPECT_EQ(file_digest(moved), nullptr);
  platform::close_all_streams();
}

}  // namespace
