// The command line handed to CreateProcess, as text. That each word arrives whole is shown by the
// child-program tests; these fix the form for the words codlgen passes.
#include <gtest/gtest.h>

#include "platform/win32/command_line.h"

namespace {

std::string line_of(std::vector<const char*> argv, size_t capacity = 256) {
  argv.push_back(nullptr);
  std::vector<char> out(capacity);
  if (!platform::build_command_line(argv.data(), out.data(), out.size())) return "<refused>";
  return out.data();
}

TEST(CommandLineTest, QuotesOnlyWordsThatNeedIt) {
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  } cases[] = {
      {{"LHA.EXE", "e", "-a1", "C:\\OLD\\CODL1.LZH"}, "LHA.EXE e -a1 C:\\OLD\\CODL1.LZH"},
      {{"..\\MENDO.EXE", "A.TXT", "$$$.$$$", "..\\A.TXT"}, "..\\MENDO.EXE A.TXT $$$.$$$ ..\\A.TXT"},
      {{"C:\\Program Files\\PKZIP.EXE", "-a"}, "\"C:\\Program Files\\PKZIP.EXE\" -a"},
      {{"P.EXE", "C:\\old dir\\"}, "P.EXE \"C:\\old dir\\\\\""},
      {{"P.EXE", "say \"hi\""}, "P.EXE \"say \\\"hi\\\"\""},
      {{"P.EXE", "a\\\\\"b"}, "P.EXE \"a\\\\\\\\\\\"b\""},
      {{"P.EXE", ""}, "P.EXE \"\""},
      {{"P.EXE", "no\\quote\\needed"}, "P.EXE no\\quote\\needed"},
  };
  for (const Case& c : cases) EXPECT_EQ(line_of(c.argv), c.line) << c.line;
}

TEST(CommandLineTest, RefusesWhatCannotBeHandedOver) {
  EXPECT_EQ(line_of({"BAD\"NAME.EXE", "x"}), "<refused>");
  EXPECT_EQ(line_of({"P.EXE", "123456"}, 12), "<refused>");
  EXPECT_EQ(line_of({"P.EXE", "12345"}, 12), "P.EXE 12345");
}

}  // namespace
