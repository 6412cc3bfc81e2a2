// Streams as every host provides them: text mode, line and block reads, positions, reopening and
// the registry.
#include <cstring>
#include <string>
#include <vector>

#include "contract_fixture.h"

namespace {

namespace fs = std::filesystem;

using contract::read_file;
using contract::write_file;

// One read_line as the caller sees it: what was stored, and the end-of-file indicator after it.
struct Piece {
  std::string text;
  bool at_end;
  // Lets EXPECT_EQ compare whole vectors of pieces, so a wrong indicator fails a case as surely as
  // wrong text.
  bool operator==(const Piece&) const = default;
};

// GoogleTest prints pieces through this operator when a comparison fails. Control characters are
// spelled out, since a raw CR or 0x1A would garble or hide the difference.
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
  // The capacity is handed to read_line unchanged, so it must not exceed the 256 bytes of the
  // buffer below.
  std::vector<Piece> pieces;
  // The bound ends the loop after 100 pieces if read_line never reports an empty read; the
  // comparison then fails instead of the test hanging.
  for (int guard = 0; guard < 100; ++guard) {
    char buffer[256];
    size_t stored = platform::read_line(stream, buffer, capacity);
    pieces.push_back({std::string(buffer, stored), platform::at_end(stream)});
    if (stored == 0) break;
    // The terminator lies just past the counted bytes, so a piece holds at most capacity - 1 of
    // them. An empty read is left out because it stores nothing, not even a terminator.
    EXPECT_EQ(buffer[stored], '\0');
  }
  return pieces;
}

using StreamContract = contract::ContractTest;

TEST_F(StreamContract, ReadLineFollowsTheTextModeRules) {
  struct Case {
    const char* name;
    // Literals with 0x1A are split after the escape: in one piece, "\x1acd" would be read as a
    // single, longer hex escape.
    std::string content;
    const char* mode;
    // Counts the terminator: with 4, "abcdef\n" comes as "abc", "def" and "\n".
    size_t capacity;
    // The indicator is set only when a read runs into the end. With room for 80, "last" looks for
    // more data and finds none, so it is marked at the end; with room for 4, "abc" is full before
    // the end is noticed, and only the next, empty read reports it.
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
    // The file is written as data.txt, so each case also opens it without regard to case.
    platform::Stream* stream = platform::open_stream("DATA.TXT", c.mode);
    ASSERT_NE(stream, nullptr) << c.name;
    EXPECT_EQ(read_pieces(stream, c.capacity), c.pieces) << c.name;
    // Running into the end, by 0x1A or by the last byte, sets the end indicator but is no error.
    EXPECT_FALSE(platform::has_error(stream)) << c.name;
    EXPECT_TRUE(platform::close_stream(stream)) << c.name;
  }
}

TEST_F(StreamContract, EmptyReadStoresNothing) {
  write_file("data.txt", "\x1a");
  platform::Stream* stream = platform::open_stream("data.txt", "r");
  ASSERT_NE(stream, nullptr);
  // A known content makes any stray write visible: an empty read must not even store a terminator
  // at buffer[0].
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

TEST_F(StreamContract, ReadBytesTranslatesOnlyInTextMode) {
  const std::string content =
      "a\r\nb\x1a"
      "c";
  write_file("data.bin", content);
  // Text mode drops the CR and stops before 0x1A, giving 3 bytes; untranslated mode gives all 6.
  // Both ask for 32, more than there is, so both must also report the end.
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

TEST_F(StreamContract, LargeUntranslatedReadDeliversEveryByte) {
  std::string content;
  // As 7 is odd, i * 7 runs through all 256 byte values in every 256 steps, so CR, LF, 0x1A and
  // zero are all among the data and none may be changed or end the read.
  for (int i = 0; i < 20000; ++i) content += static_cast<char>(i * 7);
  write_file("big.bin", content);
  platform::Stream* stream = platform::open_stream("big.bin", "rb");
  ASSERT_NE(stream, nullptr);
  std::string got;
  // The short read comes first so that the large one starts at offset 10, inside the file: no byte
  // may be lost or repeated where the two meet.
  char first[10];
  got.append(first, platform::read_bytes(stream, first, sizeof first));
  // Has room for more than the 19990 bytes left, so this read also meets the end. Being static
  // keeps 32 KB off the stack.
  static char rest[32768];
  got.append(rest, platform::read_bytes(stream, rest, sizeof rest));
  EXPECT_EQ(got, content);
  EXPECT_TRUE(platform::at_end(stream));
  platform::close_stream(stream);
}

TEST_F(StreamContract, WritingTranslatesLineFeedsInTextModeOnly) {
  // Every LF gets a CR of its own, also on an empty line: "a\n\n" is stored as "a\r\n\r\n".
  for (const auto& [mode, expected] :
       {std::pair<const char*, std::string>{"w", "a\r\n\r\nb\r\n"}, {"wb", "a\n\nb\n"}}) {
    platform::Stream* stream = platform::open_stream("out.txt", mode);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(platform::write_text(stream, "a\n\n"));
    EXPECT_TRUE(platform::write_text(stream, "b\n"));
    // The file is read back only after the close, because written text may wait in the stream
    // until then.
    EXPECT_TRUE(platform::close_stream(stream));
    EXPECT_EQ(read_file("out.txt"), expected) << mode;
  }
}

TEST_F(StreamContract, LargeTextWriteKeepsEveryByte) {
  std::string text;
  // Makes 28890 characters, stored as 31890 bytes once each of the 3000 LFs has its CR.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  platform::Stream* stream = platform::open_stream("big.txt", "w");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(platform::write_text(stream, text.c_str()));
  EXPECT_TRUE(platform::close_stream(stream));
  std::string expected;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(read_file("big.txt"), expected);
}

TEST_F(StreamContract, AStreamOpenedForReadingTakesNoText) {
  write_file("data.txt", "a\n");
  platform::Stream* stream = platform::open_stream("data.txt", "r");
  ASSERT_NE(stream, nullptr);
  // The refusal is told twice, by the result and by the error indicator, and the file keeps its
  // content.
  EXPECT_FALSE(platform::write_text(stream, "x"));
  EXPECT_TRUE(platform::has_error(stream));
  platform::close_stream(stream);
  EXPECT_EQ(read_file("data.txt"), "a\n");
}

TEST_F(StreamContract, OpeningFails) {
  fs::create_directory("Dir");
  write_file("file.txt", "");
  // On POSIX a plain open of a directory for reading succeeds, so "r" and "rb" need a refusal of
  // their own.
  for (const char* mode : {"r", "rb", "w", "wb"})
    EXPECT_EQ(platform::open_stream("dir", mode), nullptr) << mode;
  EXPECT_EQ(platform::open_stream("missing.txt", "r"), nullptr);
  // The file exists, so only the mode can be the reason for these failures.
  for (const char* mode : {"a", "r+", "", "rw"})
    EXPECT_EQ(platform::open_stream("file.txt", mode), nullptr) << mode;
}

TEST_F(StreamContract, SeekReturnsToAnOffsetAndClearsTheEnd) {
  write_file("data.txt", "one\r\ntwo\r\n");
  platform::Stream* stream = platform::open_stream("data.txt", "r");
  ASSERT_NE(stream, nullptr);
  read_pieces(stream, 80);
  ASSERT_TRUE(platform::at_end(stream));
  // Offsets count stored bytes, not translated ones: "one\r\n" takes 5, although the caller was
  // given 4.
  ASSERT_TRUE(platform::seek_to(stream, 5));
  EXPECT_FALSE(platform::at_end(stream));
  EXPECT_EQ(read_pieces(stream, 80), (std::vector<Piece>{{"two\n", false}, {"", true}}));
  platform::close_stream(stream);
}

TEST_F(StreamContract, FileLengthLeavesThePositionAlone) {
  write_file("data.txt", "one\ntwo\n");
  platform::Stream* stream = platform::open_stream("data.txt", "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[16];
  ASSERT_EQ(platform::read_line(stream, buffer, sizeof buffer), 4u);
  // Asked between two line reads: the next one must still deliver "two\n".
  EXPECT_EQ(platform::file_length(stream), 8);
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "two\n");
  platform::close_stream(stream);
}

TEST_F(StreamContract, ReopenUntranslatedFromTheStartReadsTheBytesAsStored) {
  // The explicit length covers 7 bytes up to and including 0x1A and the 2 after it.
  const std::string content(
      "ab\r\ncd\x1A"
      "ef",
      9);
  write_file("index.txt", content);
  platform::Stream* stream = platform::open_stream("index.txt", "r");
  ASSERT_NE(stream, nullptr);
  // Leaves the stream at its end, stopped by the 0x1A; after the reopening, that byte and the "ef"
  // behind it must be readable.
  read_pieces(stream, 80);
  ASSERT_TRUE(platform::reopen_stream(stream, "index.txt", "rb"));
  ASSERT_TRUE(platform::seek_to(stream, 0));
  platform::clear_indicators(stream);
  char buffer[32] = {};
  EXPECT_EQ(platform::read_bytes(stream, buffer, 2), 2u);
  EXPECT_EQ(platform::file_length(stream), 9) << "the length leaves the position alone";
  EXPECT_EQ(platform::read_bytes(stream, buffer + 2, sizeof buffer - 2), 7u);
  EXPECT_EQ(std::string(buffer, 9), content);
  EXPECT_TRUE(platform::at_end(stream));
  platform::close_stream(stream);
}

TEST_F(StreamContract, ReopenSwitchesFileAndModeAndAFailureBreaksReads) {
  write_file("first.txt", "first\r\n");
  write_file("second.txt", "second\r\n");
  platform::Stream* stream = platform::open_stream("first.txt", "r");
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(platform::reopen_stream(stream, "SECOND.TXT", "rb"));
  // The CR in the piece proves that the new mode took effect along with the new file.
  EXPECT_EQ(read_pieces(stream, 80), (std::vector<Piece>{{"second\r\n", false}, {"", true}}));

  // A failed reopening leaves the stream without a file but still valid to pass in: reads give 0
  // and set the error indicator, and the length is -1. It keeps its place in the registry until it
  // is closed.
  EXPECT_FALSE(platform::reopen_stream(stream, "missing.txt", "r"));
  char buffer[16];
  EXPECT_EQ(platform::read_line(stream, buffer, sizeof buffer), 0u);
  EXPECT_TRUE(platform::has_error(stream));
  EXPECT_EQ(platform::read_bytes(stream, buffer, sizeof buffer), 0u);
  EXPECT_EQ(platform::file_length(stream), -1);
  EXPECT_EQ(platform::close_all_streams(), 1);  // still registered
}

TEST_F(StreamContract, RegistryHasRoomForTwentyStreams) {
  write_file("a.txt", "");
  std::vector<platform::Stream*> streams;
  for (int i = 0; i < 20; ++i) {
    streams.push_back(platform::open_stream("a.txt", "r"));
    ASSERT_NE(streams.back(), nullptr) << i;
  }
  EXPECT_EQ(platform::open_stream("a.txt", "r"), nullptr);
  // Closing any one stream, here from the middle, makes room for another.
  platform::close_stream(streams[3]);
  EXPECT_NE(platform::open_stream("a.txt", "r"), nullptr);
  // The 19 streams left and the one opened after the close; the second call finds nothing to
  // close.
  EXPECT_EQ(platform::close_all_streams(), 20);
  EXPECT_EQ(platform::close_all_streams(), 0);
}

// Closing what is not an open stream is refused, and leaves the registry as it was.
TEST_F(StreamContract, CloseRefusesNoStreamAndAClosedOne) {
  write_file("a.txt", "");
  EXPECT_FALSE(platform::close_stream(nullptr));
  platform::Stream* closed = platform::open_stream("a.txt", "r");
  ASSERT_NE(closed, nullptr);
  ASSERT_TRUE(platform::close_stream(closed));
  EXPECT_FALSE(platform::close_stream(closed));
  ASSERT_NE(platform::open_stream("a.txt", "r"), nullptr);
  EXPECT_EQ(platform::close_all_streams(), 1);
}

}  // namespace
