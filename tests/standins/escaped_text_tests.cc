// What a stand-in shows of text from outside: control bytes escaped, everything else as it is.
#include <gtest/gtest.h>

#include "escaped_text.h"

namespace standin_tests {
namespace {

TEST(EscapedText, ShowsEveryControlByteAsAnEscape) {
  struct Case {
    const char* label;
    // A std::string rather than a C string, so that a case can hold a zero byte: the length 13
    // counts the five characters of A.TXT, the zero and the seven of "comment".
    std::string bytes, shown;
  };
  // Some literals are split because a hex escape swallows every hex digit behind it: "\x9b2J" in
  // one piece would read as \x9b2. Bytes that form no valid UTF-8 are expected escaped one by one,
  // so the overlong pair gives two escapes.
  const std::vector<Case> cases{
      {"plain text and a DOS path", "..\\CODLOLD.LZH holds A.TXT", "..\\CODLOLD.LZH holds A.TXT"},
      {"a line feed, a carriage return, a tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"a zero byte, and what follows it", std::string("A.TXT\0comment", 13), "A.TXT\\x00comment"},
      {"an escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"delete", "a\x7f", "a\\x7f"},
      {"UTF-8 letters", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a C1 control character in UTF-8 (CSI)", "a\xc2\x9b" "2J", "a\\xc2\\x9b2J"},
      {"a lone C1 byte", "a\x9b" "2J", "a\\x9b2J"},
      {"bytes of a DOS code page", "\x81" "ber.txt", "\\x81ber.txt"},
      {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"a character cut short", "\xe2\x82", "\\xe2\\x82"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"0xFF", "sub\xff" "A.TXT", "sub\\xffA.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(standins::escaped(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace standin_tests
