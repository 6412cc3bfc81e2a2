// Deleting by wildcard and replacing renames as every host provides them.
#include <string>
#include <vector>

#include "contract_fixture.h"

namespace {

namespace fs = std::filesystem;

using contract::list_directory;
using contract::read_file;
using contract::write_file;

using DeleteMatchingContract = contract::ContractTest;

// The five names separate matching by the end of the name from matching the whole name: "*.txt"
// must account for every character, so c.txt.bak stays, and txt stays because it has no point.
TEST_F(DeleteMatchingContract, OtherPatternsMatchWithoutRegardToCase) {
  for (const char* name : {"a.TXT", "b.txt", "c.txt.bak", "d.doc", "txt"})
    write_file(fs::path("w") / name, "");
  platform::delete_matching_files("w", "*.txt");
  EXPECT_EQ(list_directory("w"), (std::vector<std::string>{"c.txt.bak", "d.doc", "txt"}));
  // "?" takes exactly one character and "*" may run across further points: d.doc and c.txt.bak
  // both match, txt does not.
  platform::delete_matching_files("w", "?.*");
  EXPECT_EQ(list_directory("w"), std::vector<std::string>{"txt"});
}

TEST_F(DeleteMatchingContract, AllPatternTakesNamesWithAndWithoutAPointAndKeepsDirectories) {
  for (const char* name : {"a.txt", "NOPOINT", "$$$.$$$", "sub/inner.txt"})
    write_file(fs::path("work") / name, "");
  // Unlike "?.*" above, "*.*" does not require a point, so NOPOINT goes too.
  platform::delete_matching_files("WORK", "*.*");
  EXPECT_EQ(list_directory("work"), std::vector<std::string>{"sub"});
  EXPECT_EQ(list_directory("work/sub"), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(fs::current_path(), dir());
}

TEST_F(DeleteMatchingContract, MissingDirectoryDoesNothing) {
  write_file("a.txt", "");
  // The file in the current directory shows that a missing directory is not replaced by the
  // current one.
  platform::delete_matching_files("missing", "*.*");
  EXPECT_EQ(list_directory("."), std::vector<std::string>{"a.txt"});
}

using RenamingContract = contract::ContractTest;

TEST_F(RenamingContract, ReplaceOverwritesTheTarget) {
  write_file("$$$.$$$", "rebuilt");
  write_file("Member.txt", "delta");
  // The target is found as Member.txt and keeps that spelling; no second entry MEMBER.TXT appears.
  ASSERT_TRUE(platform::rename_replace("$$$.$$$", "MEMBER.TXT"));
  EXPECT_EQ(list_directory("."), std::vector<std::string>{"Member.txt"});
  EXPECT_EQ(read_file("Member.txt"), "rebuilt");
  EXPECT_FALSE(platform::rename_replace("missing", "Member.txt"));
  EXPECT_EQ(read_file("Member.txt"), "rebuilt");
}

}  // namespace
