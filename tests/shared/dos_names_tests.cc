// The variants of what a DOS name may be, side by side: for each name, whether codlgen takes it
// as a member name and as an edition tag, whether a stand-in unpacks a member of that last
// component, and whether codldiff takes it as a plain 8.3 name. A plain name is taken by all.
#include "shared/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  std::string name;
  bool member;
  bool tag;
  bool unpackable;
  bool plain;
};

TEST(DosNames, EachVariantTakesWhatItsUserTakes) {
  const NameCase cases[] = {
      // name, member, tag, unpackable, plain
      {"A", true, true, true, true},
      {"README.TXT", true, true, true, true},
      {"ReadMe.txt", true, true, true, true},
      {"12345678.123", true, true, true, true},
      {"NOEXT", true, true, true, true},
      {"$odl$.wrk", true, true, true, true},
      {"a-b_c~1.{x}", true, true, true, true},
      {"123456789", true, true, true, false},
      {"12345678.1234", true, true, true, false},
      {"", true, true, false, false},
      {".TXT", true, true, false, false},
      {".profile", true, true, false, false},
      {"NAME.", true, true, true, false},
      {"A.B.C", true, true, true, false},
      {"A B.TXT", true, true, true, false},
      {"A+B.TXT", true, true, true, false},
      {"A*.TXT", false, false, true, false},
      {"A?", false, false, true, false},
      {"A\\B", false, false, true, false},
      {"A/B", false, false, true, false},
      {"C:A", false, false, true, false},
      {"<A>|\"", false, false, true, false},
      {"CAF\xC9.TXT", true, true, true, false},
      {"TAB\t.TXT", false, false, false, false},
      {"A\x1A", false, false, false, false},
      {std::string("A\0B", 3), false, false, false, false},
      {".", false, true, false, false},
      {"..", false, true, false, false},
      {"...", true, true, false, false},
      {"con", true, true, true, false},
      {"NUL.TXT", true, true, true, false},
      {"Lpt1.doc", true, true, true, false},
      {"COM10.TXT", true, true, true, true},
      {"CONS.TXT", true, true, true, true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(is_valid_member_name(c.name), c.member) << c.name;
    EXPECT_EQ(is_valid_edition_tag(c.name), c.tag) << c.name;
    EXPECT_EQ(is_unpackable_name(c.name), c.unpackable) << c.name;
    EXPECT_EQ(is_plain_dos_name(c.name), c.plain) << c.name;
  }
}

}  // namespace
