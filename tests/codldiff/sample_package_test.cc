// The sample collection in examples/: the package codldiff makes from it must have the digests
// that the build takes by default, and the sample must keep showing every kind of change.
#include <gtest/gtest.h>

#include "codldiff/make_fixture.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::read_file;

// Packages the example old and new directories with codldiff's make command and checks the outcome
// two ways. The digests it prints are compared with values parsed out of the CMake settings file,
// and the index it writes is searched for a line of each change marker. Both tests get their
// package from the same helper, so they judge the same inputs and tags.
const fs::path SOURCE_DIR = CODLGEN_SOURCE_DIR;

// The default value that cmake/DigestSettings.cmake gives a variable; "" when it has none.
std::string default_setting(const std::string& variable) {
  std::string settings = read_file(SOURCE_DIR / "cmake" / "DigestSettings.cmake");
  // The space and opening quote are part of the search, so a name never matches a longer one that
  // starts with it, and set(X "abc") yields abc.
  std::string start = "set(" + variable + " \"";
  size_t value_at = settings.find(start);
  if (value_at == std::string::npos) return "";
  value_at += start.size();
  size_t end = settings.find('"', value_at);
  return end == std::string::npos ? "" : settings.substr(value_at, end - value_at);
}

std::string tag(const std::string& file) {
  std::string text = read_file(SOURCE_DIR / "examples" / file);
  // The newline that ends the file would otherwise become part of the tag argument; only one is
  // dropped.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class SamplePackageTest : public MakeTest {
 protected:
  testsupport::RunResult make_sample() {
    fs::path examples = SOURCE_DIR / "examples";
    testsupport::RunOptions options;
    options.working_dir = temp_dir.path();
    options.environment = {{"PATH", host_path()}};
    return testsupport::run_program(
        codldiff_binary(),
        {"make", (examples / "old").string(), (examples / "new").string(), out_dir().string(),
         "--old-tag", tag("old.tag"), "--new-tag", tag("new.tag"), "--describe",
         (examples / "descriptions.txt").string()},
        options);
  }
};

TEST_F(SamplePackageTest, HasTheDigestsThatTheBuildTakesByDefault) {
  // The expected digests hold only for the default CRC start and permutation, so a build
  // configured otherwise skips the comparison instead of failing it.
  if (default_setting("CODLGEN_DIGEST_CRC_START") != BUILT_CRC_START ||
      default_setting("CODLGEN_DIGEST_PERMUTATION") != BUILT_PERMUTATION)
    GTEST_SKIP() << "this build has digest settings other than the defaults";
  auto result = make_sample();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(printed_digest(result.out, "codlings.ndx"), default_setting("CODLGEN_EXPECTED_NDX_DIGEST"));
  EXPECT_EQ(printed_digest(result.out, "codlings.old"), default_setting("CODLGEN_EXPECTED_OLD_DIGEST"));
  EXPECT_EQ(printed_digest(result.out, "codlings.new"), default_setting("CODLGEN_EXPECTED_NEW_DIGEST"));
}

TEST_F(SamplePackageTest, ShowsEveryKindOfChangeAndALongMember) {
  auto result = make_sample();
  ASSERT_EQ(result.exit_code, 0) << describe(result);
  std::string ndx = read_file(out_dir() / "codlings.ndx");
  // Each marker starts with a newline so that it matches only at the start of a line; the newline
  // put before the index lets its first line match too.
  for (const std::string marker : {"\n* ", "\n+ ", "\n- ", "\n  "})
    EXPECT_NE(("\n" + ndx).find(marker), std::string::npos) << "marker '" << marker[1] << "'";
  bool long_changed_member = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(SOURCE_DIR / "examples" / "new"))
    if (entry.file_size() > 32768 && fs::exists(out_dir() / entry.path().filename()))
      long_changed_member = fs::exists(SOURCE_DIR / "examples" / "old" / entry.path().filename());
  EXPECT_TRUE(long_changed_member) << "a member over 32,768 bytes should change";
}

}  // namespace
}  // namespace codldiff_test
