/*
 * Checks that find_archive_type gives the table row of a type's text in any letter case, and -1
 * for anything but a whole match.
 */
#include "shared/archiver_table.h"

#include <gtest/gtest.h>

namespace {

TEST(FindArchiveType, FoldsOnlyAsciiLettersAndComparesTheWholeText) {
  struct Case {
    const char* text;
    int row;
  } cases[] = {
      {"lzh", 0}, {"Lzh", 0}, {"LZH", 0}, {"arj", 1}, {"ARJ", 1}, {"zIp", 2},
      {"LZ", -1},     // a prefix
      {"LZHX", -1},   // trailing characters
      {"LZH ", -1},   // a trailing blank
      {" LZH", -1},
      {"", -1},
      {"rar", -1},
  };
  // The quotes make a stray blank visible in the message.
  for (const Case& c : cases) EXPECT_EQ(find_archive_type(c.text), c.row) << '"' << c.text << '"';
}

}  // namespace
