#include <gtest/gtest.h>

#include <string>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

using platformtest::InTempDir;
using testsupport::write_file;

class PathResolution : public InTempDir {
 protected:
  void SetUp() override {
    write_file("Sub/Data.TXT", "");
    // Two spellings that both match "abc" without regard to case; byte order puts "Abc" first.
    write_file("case/abc", "");
    write_file("case/Abc", "");
  }

  // The resolved host path, or "(none)" when resolution refuses the path.
  static std::string resolve(const std::string& dos_path) {
    char host[4096];
    return platform::resolve_path(dos_path.c_str(), host, sizeof host) ? host : "(none)";
  }
};

TEST_F(PathResolution, RelativePathsTakeTheSpellingOnDisk) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"sub\\data.txt", "Sub/Data.TXT"},
      {"SUB/DATA.TXT", "Sub/Data.TXT"},
      {"sub\\/\\data.txt", "Sub/Data.TXT"},
      {"case\\abc", "case/abc"},  // an exact match wins over an earlier spelling
      {"case\\Abc", "case/Abc"},
      {"case\\ABC", "case/Abc"},        // otherwise the first match in byte order
      {"sub\\NEW.TXT", "Sub/NEW.TXT"},  // a missing final component as spelled
      {"Missing\\Part", "Missing/Part"},
      {".\\sub\\.\\data.txt", "./Sub/./Data.TXT"},
      {"sub\\..\\SUB", "Sub/../Sub"},
      {"sub\\", "Sub/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.dos), c.host) << c.dos;
}

TEST_F(PathResolution, LeadingSeparatorIsTheRoot) {
  std::string dos = dir().string();
  for (char& c : dos) c = (c == '/') ? '\\' : c;
  EXPECT_EQ(resolve(dos + "\\SUB\\data.txt"), dir().string() + "/Sub/Data.TXT");
  EXPECT_EQ(resolve("\\"), "/");
  EXPECT_EQ(resolve("/"), "/");
}

TEST_F(PathResolution, DrivePrefixNamesNothing) {
  for (const char* dos : {"C:\\sub\\data.txt", "c:sub", "Z:"})
    EXPECT_EQ(resolve(dos), "(none)") << dos;
}

TEST_F(PathResolution, ResultThatDoesNotFitIsRefused) {
  char host[13];  // "Sub/Data.TXT" and its terminator
  EXPECT_TRUE(platform::resolve_path("sub\\data.txt", host, sizeof host));
  EXPECT_FALSE(platform::resolve_path("sub\\data.txt", host, sizeof host - 1));
  EXPECT_FALSE(platform::resolve_path("x", host, 0));
}

TEST(AbsolutePath, RootOrDriveOnly) {
  struct Case {
    const char* dos;
    bool absolute;
  } cases[] = {{"\\x", true},   {"/x", true},     {"C:x", true}, {"c:\\x", true},
               {"x\\y", false}, {"..\\x", false}, {"", false},   {"1:x", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::is_absolute_path(c.dos), c.absolute) << c.dos;
}

}  // namespace
