// Variables through which the host tools take options, set to harmful values: the stand-ins
// must give the same results as without them.
#include <gtest/gtest.h>

#include <algorithm>

#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using testsupport::describe;
using testsupport::read_file;
using testsupport::write_file;

struct Poison {
  const char* variable;
  std::string value;  // "{OUTSIDE}" stands for a directory outside the one the stand-in works in
};

class PoisonedEnvironment : public testsupport::TempDirTest {
 protected:
  fs::path start = temp_dir / "start";
  fs::path outside = temp_dir / "outside";

  void SetUp() override {
    fs::create_directories(outside);
    write_file(start / "One.Txt", "one\n");
    write_file(start / "codlgen.rsp", "ONE.TXT\r\n");
  }
  // Adds the one variable to plain_environment(), so a changed result can only come from it. The
  // first "{OUTSIDE}", 9 characters long, becomes the real path, which is not known until the
  // temporary directory exists.
  std::map<std::string, std::string> poisoned(const Poison& poison) const {
    std::string value = poison.value;
    size_t at = value.find("{OUTSIDE}");
    if (at != std::string::npos) value.replace(at, 9, outside.string());
    auto environment = plain_environment();
    environment[poison.variable] = value;
    return environment;
  }
  void expect_nothing_outside() { EXPECT_TRUE(snapshot(outside).empty()); }
};

TEST_F(PoisonedEnvironment, PackingIsUnchanged) {
  struct Case {
    std::string type;
    Poison poison;
  };
  // Taken up by the tools, -P and -g would encrypt the archive, -TT would replace the command that
  // tests it with one that always fails, and -Xmx1k asks for a heap too small for Java to start.
  const std::vector<Case> cases{
      {"ZIP", {"ZIPOPT", "-P secret"}},
      {"ZIP", {"ZIP", "-P secret"}},
      {"ZIP", {"ZIPOPT", "-TT /usr/bin/false"}},
      {"ARJ", {"ARJ_SW", "-gsecret"}},
      {"LZH", {"JDK_JAVA_OPTIONS", "-Xmx1k"}},
      {"LZH", {"JAVA_TOOL_OPTIONS", "-Xmx1k"}},
      {"LZH", {"_JAVA_OPTIONS", "-Xmx1k"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.poison.variable) + "=" + c.poison.value);
    // The type must be the name of an entry in archive_types(), as the found iterator is
    // dereferenced at once.
    const ArchiveType& type = *std::find_if(archive_types().begin(), archive_types().end(),
                                            [&](const ArchiveType& t) { return t.name == c.type; });
    // Several cases pack the same type, and the packers refuse to replace an existing archive, so
    // the previous one has to go. Removing a file that is not there is no error.
    fs::remove(start / ("CODLNEW" + type.suffix));
    std::vector<std::string> words = type.pack_words;
    words.push_back("CODLNEW" + type.suffix);
    words.push_back("@codlgen.rsp");

    auto packed = run_standin(start, type.packer, words, poisoned(c.poison));

    ASSERT_EQ(packed.exit_code, 0) << describe(packed);
    // A directory for each case, so that files unpacked earlier cannot satisfy the snapshot.
    fs::path check = temp_dir / ("check" + std::to_string(i));
    auto unpacked = type.unpack_with_host_tool(start / ("CODLNEW" + type.suffix), check);
    EXPECT_EQ(unpacked.exit_code, 0) << describe(unpacked);  // no password asked for
    EXPECT_EQ(snapshot(check), (std::map<std::string, std::string>{{"One.Txt", "one\n"}}));
    expect_nothing_outside();
  }
}

TEST_F(PoisonedEnvironment, UnpackingIsUnchanged) {
  // Obeyed, -d would unpack into outside and leave work empty, failing both checks below.
  const std::vector<Poison> cases{
      {"UNZIP", "-d {OUTSIDE}"},
      {"UNZIPOPT", "-d {OUTSIDE}"},
      {"UNZIP", "-:"},
  };
  write_file(temp_dir / "OLD.ZIP", zip_bytes({{"Member.Txt", "member\n"}}));
  for (const Poison& poison : cases) {
    SCOPED_TRACE(std::string(poison.variable) + "=" + poison.value);
    fs::path work = temp_dir / "work";
    // Without a fresh directory, Member.Txt from the case before would make a run that unpacked
    // nothing look right.
    fs::remove_all(work);
    fs::create_directory(work);

    auto result = run_standin(work, "PKUNZIP.EXE", {"-e", "..\\OLD.ZIP"}, poisoned(poison));

    EXPECT_EQ(result.exit_code, 0) << describe(result);
    EXPECT_EQ(snapshot(work), (std::map<std::string, std::string>{{"Member.Txt", "member\n"}}));
    expect_nothing_outside();
  }
}

TEST_F(PoisonedEnvironment, PatchingIsUnchanged) {
  write_file(start / "Old.Txt", "the old text, long enough to be copied from\n");
  write_file(temp_dir / "new.txt", "the old text, long enough to be copied from, and more\n");
  testsupport::RunOptions options;
  options.environment = plain_environment();
  auto made = testsupport::run_program(
      "/usr/bin/xdelta3",
      {"-e", "-A", "-s", (start / "Old.Txt").string(), (temp_dir / "new.txt").string(),
       (start / "DELTA").string()},
      options);
  ASSERT_EQ(made.exit_code, 0) << describe(made);

  // -c would send the result to standard output and leave no OUT.
  auto result = run_standin(start, "MENDO.EXE", {"OLD.TXT", "OUT", "DELTA"}, poisoned({"XDELTA", "-c"}));

  EXPECT_EQ(result.exit_code, 0) << describe(result);
  EXPECT_EQ(read_file(start / "OUT"), read_file(temp_dir / "new.txt"));
}

}  // namespace
}  // namespace standin_tests
