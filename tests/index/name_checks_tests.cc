// The check of every index name that later becomes a path, and of both edition tags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "index/line_table.h"
#include "index/name_checks.h"

namespace {

void fill(LineTable& table, const std::vector<std::string>& lines) {
  std::memset(&table, 0, sizeof table);
  for (size_t i = 0; i < lines.size(); ++i)
    std::memcpy(table.slots[i], lines[i].c_str(), lines[i].size() + 1);
  table.slot_count = static_cast<int16_t>(lines.size() + 1);
}

// A member line of codlings.old or codlings.new: the name field, a blank, a digest.
std::string member_line(const std::string& name) {
  std::string field = name;
  if (field.size() < 12) field.resize(12, ' ');
  return field + " 0123ABCD\n";
}

// A line of codlings.ndx: marker, separator, the name field.
std::string ndx_line(char marker, const std::string& name) {
  return std::string(1, marker) + " " + name + (name.size() < 12 ? std::string(12 - name.size(), ' ') : "") +
         " description\n";
}

class NameChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    fill(ndx_lines, {ndx_line('*', "CHANGED.TXT"), ndx_line('+', "ADDED.TXT"), ndx_line(' ', "KEPT.TXT"),
                     ndx_line('-', "REMOVED.TXT"), ndx_line('|', "GONE.TXT")});
    fill(old_lines, {"1.0\n", member_line("CHANGED.TXT"), member_line("KEPT.TXT")});
    fill(new_lines, {"1.1\n", member_line("CHANGED.TXT"), member_line("ADDED.TXT")});
  }
};

TEST_F(NameChecks, PassesGoodNamesAndLeavesTheTagsAsLoaded) {
  check_index_names();
  EXPECT_STREQ(old_lines.slots[0], "1.0\n");
  EXPECT_STREQ(new_lines.slots[0], "1.1\n");
}

// Empty names keep their old behaviour, and so do names the later stages never use as paths:
// "-" and "|" lines, kept lines with a blank in column 2, the unused slot, an unterminated line
// beyond slot_count - 2.
TEST_F(NameChecks, PassesEmptyNamesAndLinesThatNameNoPath) {
  fill(ndx_lines, {"* \n", ndx_line('-', "a/b"), ndx_line('|', ".."), "x  <name>\n", "y\n"});
  std::memcpy(ndx_lines.slots[5], "* ..\n", 6);  // the slot at slot_count - 1 is never used
  fill(old_lines, {"tag with blanks\n", "\n", member_line("")});
  fill(new_lines, {"", member_line("ok.txt")});
  check_index_names();
}

// A name field is 12 characters wide: the digest text and whatever follows are no part of a name.
TEST_F(NameChecks, LooksNoFurtherThanTheNameField) {
  fill(old_lines, {"1.0\n", "GOOD.TXT     0123ABCD <*?>\n", "ABCDEFGHIJKL/X:\n"});
  check_index_names();
}

using NameChecksDeathTest = NameChecks;

// The whole error stream of the ended run, byte for byte.
testing::Matcher<const std::string&> error_line(const std::string& message) {
  return testing::Matcher<const std::string&>("Error: " + message + "\n");
}

TEST_F(NameChecksDeathTest, RefusesEveryForbiddenCharacterAndTheDotNames) {
  const std::vector<std::string> bad_names = {
      "A\\B", "A/B", "C:X", "*.TXT", "FILE?.TXT", "A\"B", "A<B", "A>B", "A|B",
      "A\x01" "B", "A\tB", "A\x1F" "B", ".", "..",
  };
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name);
    fill(new_lines, {"1.1\n", member_line("GOOD.TXT"), member_line(name)});
    EXPECT_EXIT(check_index_names(), testing::ExitedWithCode(255),
                error_line("Invalid member name " + name));
  }
}

// Each place a later stage takes a path from is checked; the name is shown as the index spells it.
TEST_F(NameChecksDeathTest, ChecksEveryNameThatBecomesAPath) {
  struct {
    const char* label;
    LineTable* table;
    std::vector<std::string> lines;
    const char* shown;
  } cases[] = {
      {"changed member", &ndx_lines, {ndx_line('*', "..")}, ".."},
      {"added member", &ndx_lines, {ndx_line('+', "Sub\\File")}, "Sub\\File"},
      {"kept member", &ndx_lines, {ndx_line('k', "a:b")}, "a:b"},
      {"old member", &old_lines, {"1.0\n", member_line("Old/One")}, "Old/One"},
      {"new member on an unterminated last line", &new_lines, {"1.1\n", member_line("ok.txt"), "x*y"}, "x*y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    fill(*c.table, c.lines);
    EXPECT_EXIT(check_index_names(), testing::ExitedWithCode(255),
                error_line(std::string("Invalid member name ") + c.shown));
  }
}

TEST_F(NameChecksDeathTest, RefusesABadEditionTagWithoutItsLineFeed) {
  struct {
    LineTable* table;
    std::string tag;
  } cases[] = {
      {&old_lines, "..\\up"}, {&old_lines, "a:b"}, {&new_lines, "v*"},
      {&new_lines, "tab\there"}, {&new_lines, "2.0/beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    SetUp();
    std::memcpy(c.table->slots[0], (c.tag + "\n").c_str(), c.tag.size() + 2);
    EXPECT_EXIT(check_index_names(), testing::ExitedWithCode(255),
                error_line("Invalid edition tag " + c.tag));
  }
}

}  // namespace
