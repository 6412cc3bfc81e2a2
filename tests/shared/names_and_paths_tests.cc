// Name fields, path composition, and the two archive paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "shared/archive_paths.h"
#include "shared/archiver_table.h"
#include "shared/name_field.h"
#include "shared/paths.h"
#include "shared/text_trimming.h"
#include "shared/path_buffer.h"
#include "shared/run_arguments.h"
#include "index/line_table.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// One call of merge_path and the text it must give. A null pointer stands for an argument that is
// not given, which the empty path in the table has to match.
struct MergeCase {
  const char* label;
  const char* drive;
  const char* path;
  const char* dir;
  const char* fullname;
  const char* name;
  const char* ext;
  const char* expected;
};

const MergeCase MERGE_CASES[] = {
    {"path overrides drive and dir", "c:", "old/arcs", "ignored", nullptr, "codl1.0", "lzh",
     "OLD\\ARCS\\CODL1.0.LZH"},
    {"drive then dir without path", "c:", nullptr, "\\arcs", nullptr, "codl2", "zip", "C:\\ARCS\\CODL2.ZIP"},
    {"empty path counts as absent", "d:", "", "x", nullptr, "n", "arj", "D:X\\N.ARJ"},
    {"a bare drive gets no separator", nullptr, "a:", nullptr, nullptr, "codlv", "arj", "A:CODLV.ARJ"},
    {"a trailing backslash is not doubled", nullptr, "dir\\", nullptr, nullptr, "f", "zip", "DIR\\F.ZIP"},
    {"a trailing slash becomes the separator", nullptr, "dir/", nullptr, nullptr, "f", "zip", "DIR\\F.ZIP"},
    {"only the directory part loses its slashes", nullptr, "a/b", nullptr, "x/y.txt", nullptr, nullptr,
     "A\\B\\X/Y.TXT"},
    {"fullname wins over name and ext", nullptr, "$odl$.wrk", nullptr, "Member.Txt", "other", "zip",
     "$ODL$.WRK\\MEMBER.TXT"},
    {"an ext with its point gets no second one", nullptr, ".", nullptr, nullptr, "codl9", ".zip",
     ".\\CODL9.ZIP"},
    {"no ext, no point", nullptr, ".", nullptr, nullptr, "readme", "", ".\\README"},
    {"no name: the directory and separator as given", nullptr, "$odl$.wrk", nullptr, nullptr, nullptr,
     "lzh", "$odl$.wrk\\"},
    {"no directory part: the name alone", nullptr, nullptr, nullptr, nullptr, "codlx", "lzh", "CODLX.LZH"},
    {"only a to z are upper-cased", nullptr, "d\xe4r", nullptr, nullptr, "n\xe9", "\xfcz", "D\xe4R\\N\xe9.\xfcZ"},
};

TEST(MergePath, ComposesEveryFormOfPath) {
  for (const MergeCase& c : MERGE_CASES) {
    SCOPED_TRACE(c.label);
    // A new buffer for each case, so that no text or overflow mark is carried over from the case
    // before.
    PathBuffer out;
    EXPECT_STREQ(merge_path(out, c.drive, c.path, c.dir, c.fullname, c.name, c.ext), c.expected);
    EXPECT_FALSE(out.overflowed());
  }
}

// A path that does not fit is shown as overflowed, never cut to something that looks whole.
TEST(MergePath, ShowsAPathThatDoesNotFit) {
  // The same buffer serves three calls, so merge_path has to start afresh each time instead of
  // appending to what is there.
  PathBuffer out;
  std::string dir_69(69, 'd');
  merge_path(out, nullptr, dir_69.c_str(), nullptr, nullptr, "codl1", "lzh");  // 70 + 5 + 4 = 79
  EXPECT_FALSE(out.overflowed());
  // 79 characters is the longest path that still fits; the cases below go past it.
  EXPECT_EQ(out.length(), 79u);
  // The name does not fit, though the point and the type alone would.
  merge_path(out, nullptr, dir_69.c_str(), nullptr, nullptr, "codl123456", "lzh");
  // 70 + 10 = 80 is one too many, while 70 + 4 = 74 would fit. Once a part has been refused, the
  // later ones must stay out too, or a path without its name would end in a believable .LZH.
  EXPECT_TRUE(out.overflowed());
  EXPECT_EQ(std::string(out.c_str()).find(".LZH"), std::string::npos);
  // Here the directory alone is too long, so the overflow comes before any name is added.
  std::string dir_90(90, 'd');
  merge_path(out, nullptr, dir_90.c_str(), nullptr, nullptr, "codl1", "lzh");
  EXPECT_TRUE(out.overflowed());
  // The text kept after an overflow must still lie within the buffer's limit.
  EXPECT_LE(out.length(), 79u);
}

// Blanks inside the text stay, and a text of nothing but blanks becomes empty, so the backward
// scan has to stop at the start. The byte 0xA0, a no-break space in Latin-1, must not count as
// white space.
TEST(TrimTrailing, RemovesTheSixWhiteSpaceCharactersOnly) {
  struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"name \t\r\n\v\f", "name"}, {"   ", ""}, {"", ""}, {"a b", "a b"},
      {"name\xa0", "name\xa0"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The function gets a writable pointer, so it works on a copy and the table entry stays as
    // written.
    std::string text = c.text;
    EXPECT_EQ(std::string(trim_trailing(text.data())), c.expected);
  }
}

// Only a single line feed goes, and only from the very end: "tag\n\n" keeps its first one, and
// "tag\r\n" keeps the carriage return. Blanks before the line feed are not trimmed, unlike with
// trim_trailing.
TEST(StripNewline, RemovesOneFinalLineFeed) {
  struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"tag\n", "tag"}, {"tag\r\n", "tag\r"}, {"tag\n\n", "tag\n"}, {"tag", "tag"}, {"", ""}, {"tag \n", "tag "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(std::string(strip_newline(text.data())), c.expected);
  }
}

// One line and the name to be cut from it. The column counts from 0, and a null prefix means that
// nothing goes before the name.
struct CutCase {
  const char* label;
  const char* prefix;
  const char* line;
  int column;
  const char* expected;
};

// From column 2 of "* readme.txt   description" the twelve characters are "readme.txt" and two
// blanks, which are then trimmed. In the digest line, 8 letters and 4 blanks fill the field, so
// the fifth blank and the digits lie outside it.
const CutCase CUT_CASES[] = {
    {"a short field loses its blanks", nullptr, "* readme.txt   description\n", 2, "readme.txt"},
    {"12 characters followed by text are cut", nullptr, "* abcdefghijklMORE\n", 2, "abcdefghijkl"},
    {"a field at the end of the line loses the line end", nullptr, "+ a.b\n", 2, "a.b"},
    {"a field at the line's end is empty", nullptr, "x\n", 2, ""},
    {"a field past the line's end is empty", nullptr, "x", 2, ""},
    {"the digest text never reaches the name", nullptr, "File.Dat     0123ABCD\n", 0, "File.Dat"},
    {"the prefix comes first, the case stays", "$odl$.wrk\\", "Mixed.Case   0123ABCD\n", 0,
     "$odl$.wrk\\Mixed.Case"},
    {"an empty field leaves the prefix", "..\\", "*             \n", 2, "..\\"},
};

TEST(CutNameField, CutsTheTwelveCharacterField) {
  for (const CutCase& c : CUT_CASES) {
    SCOPED_TRACE(c.label);
    // The line in storage of its own exact size, so that a read past its end is caught.
    std::string line = c.line;
    // The extra byte holds the terminating NUL. The line "x" thus takes 2 bytes, and its column 2
    // is already outside the array: the length must be checked before the field is read.
    std::unique_ptr<char[]> exact(new char[line.size() + 1]);
    std::memcpy(exact.get(), line.c_str(), line.size() + 1);
    PathBuffer out;
    EXPECT_STREQ(cut_name_field(out, c.prefix, exact.get(), c.column), c.expected);
  }
}

// The bytes 0xE4 and 0xC4 are the two cases of one letter in Latin-1, so folding beyond a to z
// would make that pair equal.
TEST(CompareNames, ComparesTwelveCharactersWithoutCase) {
  struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"codlings.ndx", "CODLINGS.NDX", 0},
      {"Codlings.Ndx", "codlINGS.ndx", 0},
      {"codlings.ndxTAIL", "CODLINGS.NDXother", 0},  // only 12 characters count
      {"", "a", -1},
      {"a", "", 1},
      {"", "", 0},
      {"codlings.old", "codlings.ndx", 1},
      {"abc", "abd", -1},
      {"\xe4", "\xc4", 1},  // bytes above 0x7F are not folded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    int result = compare_names(c.a, c.b, 12);
    // Reduces the result to -1, 0 or 1, since only its sign matters: 7 gives 1 - 0 = 1, and -7
    // gives 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
}

// The question is whether the name is taken, so a link must be looked at itself and not followed
// to its target.
TEST(FileExists, IsTrueForAnyEntryEvenADirectoryOrADanglingLink) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "file.txt", "x");
  std::filesystem::create_directory(dir / "sub");
  // The target comes first and the link second; "nowhere" is never created.
  std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
  EXPECT_TRUE(file_exists((dir / "file.txt").c_str()));
  EXPECT_TRUE(file_exists((dir / "sub").c_str()));
  EXPECT_TRUE(file_exists((dir / "dangling").c_str()));
  EXPECT_FALSE(file_exists((dir / "missing.txt").c_str()));
}

// Either kind of slash at the start roots a path, and "..\\old" stays relative although it holds a
// backslash.
TEST(IsRelativePath, DependsOnTheCurrentDirectoryUnlessRootedOrOnADrive) {
  EXPECT_TRUE(is_relative_path("MENDO.EXE"));
  EXPECT_TRUE(is_relative_path("..\\old"));
  EXPECT_FALSE(is_relative_path("\\arcs\\old"));
  EXPECT_FALSE(is_relative_path("/arcs/old"));
  EXPECT_FALSE(is_relative_path("C:\\old"));
}

// The path functions read global state, so SetUp puts the table entries and both line tables into
// a known state before each test. It leaves old_codl_dir alone: a test that composes the old path
// sets it first.
class ArchivePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading uses the first entry and writing the last, so that taking the wrong one shows
    // wherever their types differ.
    rd_entry = &archiver_table[0];
    wr_entry = &archiver_table[ARCHIVER_COUNT - 1];
    std::memset(&old_lines, 0, sizeof old_lines);
    std::memset(&new_lines, 0, sizeof new_lines);
  }
  // Puts the tag line in slot 0, with its terminating NUL. The length is not checked here, so the
  // line and its NUL must fit in a slot.
  static void set_tag(LineTable& table, const std::string& line) {
    std::memcpy(table.slots[0], line.c_str(), line.size() + 1);
  }
};

// The old archive lies in old_codl_dir and the new one in the current directory. Both names are
// CODL, the tag and the type of their own table entry.
TEST_F(ArchivePaths, ComposeFromTheDirectoryTheTagAndTheType) {
  old_codl_dir = "arcs/old";
  set_tag(old_lines, "v1.0\n");
  set_tag(new_lines, "v1.1\n");
  PathBuffer old_path;
  PathBuffer new_path;
  EXPECT_EQ(std::string(compose_old_archive_path(old_path, old_lines.slots[0])),
            std::string("ARCS\\OLD\\CODLV1.0.") + rd_entry->type);
  EXPECT_EQ(std::string(compose_new_archive_path(new_path, new_lines.slots[0])),
            std::string(".\\CODLV1.1.") + wr_entry->type);
  EXPECT_STREQ(old_lines.slots[0], "v1.0");  // the tag's line feed is stripped in place
  EXPECT_STREQ(new_lines.slots[0], "v1.1");
}

using ArchivePathsDeathTest = ArchivePaths;

// The alias gives the suite a name ending in DeathTest, which GoogleTest runs ahead of the others.
TEST_F(ArchivePathsDeathTest, EndTheRunWhenThePathDoesNotFit) {
  std::string long_dir(72, 'd');  // 72 + "\\" + "CODL" + "1" + ".LZH" = 82
  old_codl_dir = long_dir.c_str();
  set_tag(old_lines, "1\n");
  PathBuffer path;
  // The call runs in a child process, so the exit does not end the test program. The explicit
  // Matcher compares the whole error output; a plain string would be searched for as a regular
  // expression.
  EXPECT_EXIT(compose_old_archive_path(path, old_lines.slots[0]), testing::ExitedWithCode(255),
              testing::Matcher<const std::string&>("Error: Old archive path too long\n"));
  // ".\\CODL" and the tag make 6 + 78 = 84 characters, too long even before the type. The slot has
  // to take 80 bytes: the tag, its line feed and the NUL.
  set_tag(new_lines, std::string(78, 't') + "\n");
  EXPECT_EXIT(compose_new_archive_path(path, new_lines.slots[0]), testing::ExitedWithCode(255),
              testing::Matcher<const std::string&>("Error: New archive path too long\n"));
}

}  // namespace
