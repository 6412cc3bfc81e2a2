// The rules a package's names obey: plain 8.3 member names, tags that codlgen takes, and
// descriptions cut to the width an index line leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "make_descriptions.h"
#include "make_names.h"

namespace codldiff {
namespace {

struct NameCase {
  const char* name;
  bool plain;
};

TEST(PlainDosName, TakesOnlyEightPointThreeNamesOfDosCharacters) {
  const NameCase cases[] = {
      {"A", true},           {"README.TXT", true},  {"ReadMe.txt", true},
      {"12345678.123", true}, {"NOEXT", true},       {"$odl$.wrk", true},
      {"a-b_c~1.{x}", true}, {"123456789", false},  {"12345678.1234", false},
      {"", false},           {".TXT", false},       {"NAME.", false},
      {"A.B.C", false},      {"A B.TXT", false},    {"A+B.TXT", false},
      {"A*.TXT", false},     {"A\\B", false},       {"A/B", false},
      {"CAF\xC9.TXT", false}, {"TAB\t.TXT", false}, {".", false},
      {"..", false},         {"con", false},        {"NUL.TXT", false},
      {"Lpt1.doc", false},   {"COM10.TXT", true},   {"CONS.TXT", true},
  };
  for (const NameCase& c : cases) EXPECT_EQ(is_plain_dos_name(c.name), c.plain) << c.name;
}

TEST(MemberNameOrder, OrdersByAsciiWithCaseIgnored) {
  EXPECT_EQ(compare_names_ignoring_case("codlings.ndx", "CODLINGS.NDX"), 0);
  EXPECT_LT(compare_names_ignoring_case("apple", "Banana"), 0);
  EXPECT_LT(compare_names_ignoring_case("AB", "ab.txt"), 0);
  // Folding to upper case puts '_' (0x5F) after every letter; folding to lower would not.
  EXPECT_GT(compare_names_ignoring_case("_x", "Zx"), 0);
}

TEST(IndexAndRebuildNames, MatchInAnyCase) {
  EXPECT_TRUE(is_index_file_name("CODLINGS.NDX"));
  EXPECT_TRUE(is_index_file_name("Codlings.Old"));
  EXPECT_TRUE(is_index_file_name("codlings.new"));
  EXPECT_FALSE(is_index_file_name("codlings.txt"));
  EXPECT_TRUE(is_rebuild_file_name("CODLGEN.RSP"));
  EXPECT_TRUE(is_rebuild_file_name("$ODL$.WRK"));
  EXPECT_FALSE(is_rebuild_file_name("codlgen.txt"));
}

TEST(EditionTag, RefusedWhereCodlgenRefusesItOrItsArchivePathWouldNotFit) {
  const std::string longest(LONGEST_TAG, '9');
  EXPECT_EQ(LONGEST_TAG, 69u);
  const struct {
    std::string tag;
    bool taken;
  } cases[] = {
      {"9701", true},         {"", true},          {"Spring 97", true}, {"v1.2", true},
      {longest, true},        {longest + "9", false}, {".", false},       {"..", false},
      {"97\\01", false},      {"97/01", false},    {"C:97", false},     {"97*", false},
      {"97?", false},         {"9\"7", false},     {"<97>", false},     {"9|7", false},
      {"97\r", false},        {"97\x1A", false},
  };
  for (const auto& c : cases) EXPECT_EQ(tag_problem(c.tag).empty(), c.taken) << c.tag;
}

TEST(CutDescription, KeepsWholeUtf8CharactersAndDropsTrailingBlanks) {
  EXPECT_EQ(cut_description("short", 10), "short");
  EXPECT_EQ(cut_description("exactly10!", 10), "exactly10!");
  EXPECT_EQ(cut_description("two words here", 10), "two words");
  // "caf\xC3\xA9" is "café": a cut after the C3 would leave half a character.
  EXPECT_EQ(cut_description("caf\xC3\xA9 au lait", 4), "caf");
  EXPECT_EQ(cut_description("caf\xC3\xA9 au lait", 5), "caf\xC3\xA9");
}

class DescriptionsFile : public ::testing::Test {
 protected:
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("codldiff-descriptions-" + std::to_string(getpid()));
  void TearDown() override { std::filesystem::remove(file); }
  Descriptions read(const std::string& content, Refusals& refusals) {
    std::ofstream(file, std::ios::binary) << content;
    return read_descriptions(file, refusals);
  }
};

TEST_F(DescriptionsFile, ReadsNameAndTextAndSkipsBlankLines) {
  Refusals refusals;
  Descriptions descriptions =
      read("readme.txt   About it  \r\n\n   \nSOUP.RCP\tLentil soup, four bowls\nbare.txt\n", refusals);
  EXPECT_FALSE(refusals.any());
  EXPECT_EQ(descriptions, (Descriptions{{"README.TXT", "About it"},
                                        {"SOUP.RCP", "Lentil soup, four bowls"},
                                        {"BARE.TXT", ""}}));
}

TEST_F(DescriptionsFile, RefusesASecondDescriptionAndControlCharacters) {
  Refusals refusals;
  read("a.txt one\nA.TXT two\nb.txt bell\x07here\n", refusals);
  ASSERT_EQ(refusals.reasons().size(), 2u);
  EXPECT_EQ(refusals.reasons()[0], "descriptions: line 2: a second description of A.TXT");
  EXPECT_EQ(refusals.reasons()[1],
            "descriptions: line 3: the description of b.txt holds a control character");
}

TEST_F(DescriptionsFile, RefusesAFileThatCannotBeRead) {
  Refusals refusals;
  read_descriptions(file / "missing", refusals);
  ASSERT_EQ(refusals.reasons().size(), 1u);
  EXPECT_NE(refusals.reasons()[0].find("cannot read"), std::string::npos);
}

}  // namespace
}  // namespace codldiff
