// The comparison of a member's digest with the one its index line records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "index/line_table.h"
#include "index/validate_members.h"

namespace {

struct RecordedCase {
  const char* label;
  std::string line;     // the line as loaded, terminator included
  std::string behind;   // bytes left in the slot behind the terminator
  const char* digest;   // the member's digest; null for a file that has none
  bool matches;
};

TEST(RecordedDigest, MatchesOnlyTheEightCharactersInTheDigestColumn) {
  const RecordedCase cases[] = {
      {"the recorded digest", "NAME.TXT     0123ABCD\n", "", "0123ABCD", true},
      {"text behind the digest is no part of it", "NAME.TXT     0123ABCD old\n", "", "0123ABCD",
       true},
      {"another digest", "NAME.TXT     0123ABCD\n", "", "0123ABCE", false},
      {"a file without a digest", "NAME.TXT     0123ABCD\n", "", nullptr, false},
      {"a short recorded digest", "NAME.TXT     0123\n", "", "0123ABCD", false},
      {"lower-case letters", "NAME.TXT     0123abcd\n", "", "0123ABCD", false},
      {"a line that ends at the digest column", "NAME.TXT     ", "", "0123ABCD", false},
      // The digest lies in the slot behind the terminator of a short line: it was never part of
      // the line and must not count as recorded.
      {"a line that ends before the digest column", "NAME.TXT\n", "   0123ABCD\n", "0123ABCD",
       false},
      {"an empty line", "", "            0123ABCD\n", "0123ABCD", false},
  };
  for (const RecordedCase& c : cases) {
    SCOPED_TRACE(c.label);
    char slot[INDEX_SLOT_SIZE] = {};
    std::memcpy(slot, c.line.c_str(), c.line.size() + 1);
    std::memcpy(slot + c.line.size() + 1, c.behind.data(), c.behind.size());
    EXPECT_EQ(recorded_digest_matches(slot, c.digest), c.matches);
  }
}

}  // namespace
