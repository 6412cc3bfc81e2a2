// Finding the archive programs at start.
#include <gtest/gtest.h>

#include "tools/child_programs.h"
#include "tools_fixture.h"

namespace {

using testsupport::write_file;

TEST_F(ChildServiceTest, TheCurrentDirectoryComesFirstAndGivesTheBareName) {
  // Plain files without execute permission are enough here: locate_on_path goes by presence, while
  // find_program_file also wants the file executable.
  write_file(temp_dir / "LHA.EXE", "x");
  write_file(temp_dir / "bin" / "LHA.EXE", "x");
  set_path((temp_dir / "bin").string());
  EXPECT_STREQ(locate_on_path("LHA.EXE"), "LHA.EXE");
}

TEST_F(ChildServiceTest, PathElementsInOrder) {
  // Directory a is never created, so the search must pass over an element that names nothing and
  // go on to b.
  std::string a = (temp_dir / "a").string(), b = (temp_dir / "b").string(),
              c = (temp_dir / "c").string();
  write_file(temp_dir / "b" / "LHA.EXE", "x");
  write_file(temp_dir / "c" / "LHA.EXE", "x");
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::string found;  // empty: none
  } cases[] = {
      {"the first element that holds it", a + ":" + b + ":" + c, b + "\\LHA.EXE"},
      {"an element that ends in a separator", a + ":" + b + "/", b + "/LHA.EXE"},
      {"no element holds it", a, ""},
      {"no PATH", std::nullopt, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.path)
      set_path(*test.path);
    else
      unsetenv("PATH");
    const char* found = locate_on_path("LHA.EXE");
    if (test.found.empty())
      EXPECT_EQ(found, nullptr) << found;
    else
      EXPECT_STREQ(found, test.found.c_str());
  }
}

TEST_F(ChildServiceTest, AnElementTooLongForTheCandidateIsSkippedNotCut) {
  // Candidates hold 67 characters: element, a backslash and "LHA.EXE" (7).
  std::string base = temp_dir.path().string() + "/";
  std::string fits = base + std::string(59 - base.size(), 'f');   // 59 + 1 + 7 = 67
  std::string longer = base + std::string(60 - base.size(), 'g');  // 68
  // This is longer without its last 'g', and it holds the file too. Shortening the element to make
  // it fit would therefore give a hit where the test expects null.
  std::string cut = longer.substr(0, 59);  // what a cut candidate would name
  for (const std::string& dir : {fits, longer, cut}) write_file(dir + "/LHA.EXE", "x");

  set_path(fits);
  // Stops the test here on null, which must not reach the std::string constructor in the next
  // check.
  ASSERT_NE(locate_on_path("LHA.EXE"), nullptr);
  EXPECT_EQ(std::string(locate_on_path("LHA.EXE")), fits + "\\LHA.EXE");

  set_path(longer);
  EXPECT_EQ(locate_on_path("LHA.EXE"), nullptr);

  // An element that is too long must not end the search either: fits stands behind it and is still
  // found.
  set_path(longer + ":" + fits);
  EXPECT_EQ(std::string(locate_on_path("LHA.EXE")), fits + "\\LHA.EXE");
}

}  // namespace
