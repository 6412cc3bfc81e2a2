// The rules a package's names obey: their order, the names of the rebuild and the names it
// takes for its own, tags that codlgen takes, and descriptions cut to the width an index line
// leaves. What a member name may be is tested with the other variants of that rule
// (tests/shared/dos_names_tests.cc).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "make_collisions.h"
#include "make_descriptions.h"
#include "make_names.h"
#include "shared/archiver_table.h"

namespace codldiff {
namespace {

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
  // LONGEST_TAG counts a type of three letters: a longer type would make its archive path longer.
  for (const ArchiverEntry& entry : archiver_table) EXPECT_LE(std::strlen(entry.type), 3u) << entry.type;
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

// The names that a rebuild would take for its own come from the archiver table: with another type
// and other programs in one of its rows, those are refused as delivered members, and the row's
// old names are not.
TEST(RebuildCollisions, FollowTheArchiverTable) {
  ArchiverEntry& row = archiver_table[0];
  const char* const saved[] = {row.type, row.unpack_program, row.pack_program};
  row.type = "RAR";
  row.unpack_program = "UNRAR.EXE";
  row.pack_program = "RAR.EXE";
  const char* const delivered[] = {"unrar.exe", "Unrar.Com", "RAR.EXE", "rar.com", "CODL2.RAR",
                                   "LHA.EXE", "CODL2.LZH", "pkzip.exe", "CODL2.ZIP"};
  std::vector<Member> members;
  for (const char* name : delivered) members.push_back(Member{name, name, {}});
  Plan plan;
  for (const Member& member : members)
    plan.entries.push_back(PlanEntry{member.name, Change::added, nullptr, &member, ""});
  Refusals refusals;
  refuse_rebuild_collisions(plan, "1", "2", refusals);
  row.type = saved[0];
  row.unpack_program = saved[1];
  row.pack_program = saved[2];

  std::string all;
  for (const std::string& reason : refusals.reasons()) all += reason + "\n";
  for (const char* refused : {"unrar.exe would be delivered where codlgen looks for UNRAR.EXE",
                              "Unrar.Com would be delivered where codlgen looks for UNRAR.COM",
                              "RAR.EXE would be delivered where codlgen looks for RAR.EXE",
                              "rar.com would be delivered where codlgen looks for RAR.COM",
                              "CODL2.RAR would be delivered under the new archive's name",
                              "pkzip.exe would be delivered where codlgen looks for PKZIP.EXE",
                              "CODL2.ZIP would be delivered under the new archive's name"})
    EXPECT_NE(all.find(refused), std::string::npos) << refused << " in:\n" << all;
  EXPECT_EQ(refusals.reasons().size(), 7u) << all;
}

}  // namespace
}  // namespace codldiff
