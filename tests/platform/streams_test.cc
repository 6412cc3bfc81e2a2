#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::read_file;
using testsupport::write_file;

// One read_line as the caller sees it: what was stored, and the end-of-file indicator after it.
struct Piece {
  std::string text;
  bool at_end;
  bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& piece) {
  std::string shown;
  for (char c : piece.text)
    shown += c == '\r'     ? std::string("\\r")
             : c == '\n'   ? std::string("\\n")
             : c == '\x1a' ? std::string("^Z")
                           : std::string(1, c);
  return out << "{\"" << shown << "\", " << (piece.at_end ? "end" : "more") << "}";
}

// Every piece until the first empty read (included, as "").
std::vector<Piece> read_pieces(platform::Stream* stream, size_t capacity) {
  std::vector<Piece> pieces;
  for (int guard = 0; guard < 100; ++guard) {
    char buffer[256];
    size_t stored = platform::read_line(stream, buffer, capacity);
    pieces.push_back({std::string(buffer, stored), platform::at_end(stream)});
    if (stored == 0) break;
    EXPECT_EQ(buffer[stored], '\0');
  }
  return pieces;
}

using Streams = InTempDir;

TEST_F(Streams, ReadLineFollowsTheTextModeRules) {
  struct Case {
    const char* name;
    std::string content;
    const char* mode;
    size_t capacity;
    std::vector<Piece> pieces;
  } cases[] = {
      {"lines", "ab\r\ncd\r\n", "r", 80, {{"ab\n", false}, {"cd\n", false}, {"", true}}},
      {"every CR dropped", "a\r\rb\rc\n", "r", 80, {{"abc\n", false}, {"", true}}},
      {"unterminated last line",
       "ab\nlast",
       "r",
       80,
       {{"ab\n", false}, {"last", true}, {"", true}}},
      {"0x1A ends the data",
       "ab\x1a"
       "cd\n",
       "r",
       80,
       {{"ab", true}, {"", true}}},
      {"0x1A after a line",
       "ab\n\x1a"
       "cd\n",
       "r",
       80,
       {{"ab\n", false}, {"", true}}},
      {"empty file", "", "r", 80, {{"", true}}},
      {"cut to capacity",
       "abcdef\n",
       "r",
       4,
       {{"abc", false}, {"def", false}, {"\n", false}, {"", true}}},
      {"full piece at the last byte", "abc", "r", 4, {{"abc", false}, {"", true}}},
      {"untranslated", "a\r\n\x1a\n", "rb", 80, {{"a\r\n", false}, {"\x1a\n", false}, {"", true}}},
  };
  for (const Case& c : cases) {
    write_file("data.txt", c.content);
    platform::Stream* stream = platform::open_stream("DATA.TXT", c.mode);
    ASSERT_NE(stream, nullptr) << c.name;
    EXPECT_EQ(read_pieces(stream, c.capacity), c.pieces) << c.name;
    EXPECT_FALSE(platform::has_error(stream)) << c.name;
    EXPECT_TRUE(platform::close_stream(stream)) << c.name;
  }
}

TEST_F(Streams, EmptyReadStoresNothing) {
  write_file("data.txt", "\x1a");
  platform::Stream* stream = platform::open_stream("data.txt", "r");
  ASSERT_NE(stream, nullptr);
  char buffer[8] = "keep";
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "keep");
  // The 0x1A stays the end of the data after the indicators are cleared.
  platform::clear_indicators(stream);
  EXPECT_FALSE(platform::at_end(stream));
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 0u);
  EXPECT_TRUE(platform::at_end(stream));
  platform::close_stream(stream);
}

TEST_F(Streams, ReadBytesTranslatesOnlyInTextMode) {
  const std::string content =
      "a\r\nb\x1a"
      "c";
  write_file("data.bin", content);
  for (const auto& [mode, expected] :
       {std::pair<const char*, std::string>{"r", "a\nb"}, {"rb", content}}) {
    platform::Stream* stream = platform::open_stream("data.bin", mode);
    ASSERT_NE(stream, nullptr);
    char buffer[32];
    size_t got = platform::read_bytes(stream, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got), expected) << mode;
    EXPECT_TRUE(platform::at_end(stream)) << mode;
    platform::close_stream(stream);
  }
}

TEST_F(Streams, LargeUntranslatedReadDeliversEveryByte) {
  std::string content;
  for (int i = 0; i < 20000; ++i) content += static_cast<char>(i * 7);
  write_file("big.bin", content);
  platform::Stream* stream = platform::open_stream("big.bin", "rb");
  ASSERT_NE(stream, nullptr);
  std::string got;
  char first[10];
  got.append(first, platform::read_bytes(stream, first, sizeof first));
  static char rest[32768];
  got.append(rest, platform::read_bytes(stream, rest, sizeof rest));
  EXPECT_EQ(got, content);
  EXPECT_TRUE(platform::at_end(stream));
  platform::close_stream(stream);
}

TEST_F(Streams, WritingTranslatesLineFeedsInTextModeOnly) {
  for (const auto& [mode, expected] :
       {std::pair<const char*, std::string>{"w", "a\r\n\r\nb\r\n"}, {"wb", "a\n\nb\n"}}) {
    platform::Stream* stream = platform::open_stream("out.txt", mode);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(platform::write_text(stream, "a\n\n"));
    EXPECT_TRUE(platform::write_text(stream, "b\n"));
    EXPECT_TRUE(platform::close_stream(stream));
    EXPECT_EQ(read_file("out.txt"), expected) << mode;
  }
}

TEST_F(Streams, WriteErrorShowsAtTheLatestAtClose) {
  platform::Stream* stream = platform::open_stream("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  platform::write_text(stream, "codlings\n");
  EXPECT_FALSE(platform::close_stream(stream));
}

TEST_F(Streams, OpeningFails) {
  fs::create_directory("Dir");
  write_file("file.txt", "");
  for (const char* mode : {"r", "rb", "w", "wb"})
    EXPECT_EQ(platform::open_stream("dir", mode), nullptr) << mode;
  EXPECT_EQ(platform::open_stream("missing.txt", "r"), nullptr);
  EXPECT_EQ(platform::open_stream("C:file.txt", "r"), nullptr);
  for (const char* mode : {"a", "r+", "", "rw"})
    EXPECT_EQ(platform::open_stream("file.txt", mode), nullptr) << mode;
}

TEST_F(Streams, SeekReturnsToAnOffsetAndClearsTheEnd) {
  write_file("data.txt", "one\r\ntwo\r\n");
  platform::Stream* stream = platform::open_stream("data.txt", "r");
  ASSERT_NE(stream, nullptr);
  read_pieces(stream, 80);
  ASSERT_TRUE(platform::at_end(stream));
  ASSERT_TRUE(platform::seek_to(stream, 5));
  EXPECT_FALSE(platform::at_end(stream));
  EXPECT_EQ(read_pieces(stream, 80), (std::vector<Piece>{{"two\n", false}, {"", true}}));
  platform::close_stream(stream);
}

TEST_F(Streams, FileLengthLeavesThePositionAlone) {
  write_file("data.txt", "one\ntwo\n");
  platform::Stream* stream = platform::open_stream("data.txt", "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[16];
  ASSERT_EQ(platform::read_line(stream, buffer, sizeof buffer), 4u);
  EXPECT_EQ(platform::file_length(stream), 8);
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "two\n");
  platform::close_stream(stream);
}

TEST_F(Streams, ReopenSwitchesFileAndModeAndAFailureBreaksReads) {
  write_file("first.txt", "first\r\n");
  write_file("second.txt", "second\r\n");
  platform::Stream* stream = platform::open_stream("first.txt", "r");
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(platform::reopen_stream(stream, "SECOND.TXT", "rb"));
  EXPECT_EQ(read_pieces(stream, 80), (std::vector<Piece>{{"second\r\n", false}, {"", true}}));

  EXPECT_FALSE(platform::reopen_stream(stream, "missing.txt", "r"));
  char buffer[16];
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 0u);
  EXPECT_TRUE(platform::has_error(stream));
  EXPECT_EQ(platform::close_all_streams(), 1);  // still registered
}

// The descriptors this process has open, from /proc.
std::set<int> open_descriptors() {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

TEST_F(Streams, EveryStreamIsCloseOnExecAndCloseAllSparesTheStandardOnes) {
  write_file("a.txt", "");
  std::set<int> before = open_descriptors();
  platform::Stream* streams[] = {platform::open_stream("a.txt", "r"),
                                 platform::open_stream("b.txt", "w")};
  for (platform::Stream* stream : streams) ASSERT_NE(stream, nullptr);
  std::set<int> added;
  for (int fd : open_descriptors())
    if (!before.count(fd)) added.insert(fd);
  for (int fd : added) EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;

  EXPECT_EQ(platform::close_all_streams(), 2);
  for (int fd : {0, 1, 2}) EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
  for (int fd : added) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;
  EXPECT_EQ(platform::close_all_streams(), 0);
}

TEST_F(Streams, RegistryHasRoomForTwentyStreams) {
  write_file("a.txt", "");
  std::vector<platform::Stream*> streams;
  for (int i = 0; i < 20; ++i) {
    streams.push_back(platform::open_stream("a.txt", "r"));
    ASSERT_NE(streams.back(), nullptr) << i;
  }
  EXPECT_EQ(platform::open_stream("a.txt", "r"), nullptr);
  platform::close_stream(streams[3]);
  EXPECT_NE(platform::open_stream("a.txt", "r"), nullptr);
  EXPECT_EQ(platform::close_all_streams(), 20);
}

TEST_F(Streams, FileIsNeverOpenedOnAStandardDescriptor) {
  write_file("a.txt", "");
  int saved = dup(0);
  close(0);
  platform::Stream* stream = platform::open_stream("a.txt", "r");
  bool standard_descriptor_taken = fcntl(0, F_GETFD) != -1;
  dup2(saved, 0);
  close(saved);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(standard_descriptor_taken);
  platform::close_stream(stream);
}

}  // namespace
