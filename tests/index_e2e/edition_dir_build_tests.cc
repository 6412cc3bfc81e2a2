// A build of codlgen for one edition: configured with CODLGEN_EDITION_DIR, it accepts exactly the
// index files of that directory. The project is configured and built afresh in a temporary
// directory, codlgen target only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/fake_programs.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunResult;

const char* const NDX = "* CHANGED.TXT   changed\n  KEPT.TXT      kept\n";
const char* const OLD_INDEX = "2025.1\nCHANGED.TXT  0123ABCD\nKEPT.TXT     4567CDEF\n";
const char* const NEW_INDEX = "2025.2\r\nCHANGED.TXT  89ABCDEF\r\nKEPT.TXT     4567CDEF\r\n";

std::map<std::string, std::string> build_environment() {
  std::map<std::string, std::string> environment;
  for (const char* name : {"PATH", "HOME", "TMPDIR", "LANG"})
    if (const char* value = std::getenv(name)) environment[name] = value;
  return environment;
}

RunResult run_cmake(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.environment = build_environment();
  options.timeout_seconds = 900;
  return testsupport::run_program(CMAKE_PROGRAM, args, options);
}

class EditionDirBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new testsupport::TempDir();
    const std::filesystem::path& root = root_->path();
    testsupport::write_file(root / "edition" / "codlings.ndx", NDX);
    // Found without regard to case, as codlgen finds it.
    testsupport::write_file(root / "edition" / "CODLINGS.OLD", OLD_INDEX);
    testsupport::write_file(root / "edition" / "codlings.new", NEW_INDEX);
    configured_ = run_cmake({"-S", CODLGEN_SOURCE_DIR, "-B", (root / "build").string(),
                             "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DBUILD_TESTING=OFF",
                             "-DCODLGEN_EDITION_DIR=" + (root / "edition").string()});
    unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
    if (configured_.exited() && configured_.exit_code == 0)
      built_ = run_cmake({"--build", (root / "build").string(), "--target", "codlgen", "-j",
                          std::to_string(jobs)});
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Runs the built codlgen on the three index files, in a directory of its own.
  RunResult run_codlgen(const std::string& ndx, const std::string& old_index,
                        const std::string& new_index) {
    testsupport::TempDir dir;
    for (const char* program : {"LHA.EXE", "ARJ.EXE", "PKZIP.EXE", "PKUNZIP.EXE"})
      testsupport::install_fake_program(dir / "bin", program);
    testsupport::write_file(dir / "start" / "codlings.ndx", ndx);
    testsupport::write_file(dir / "start" / "codlings.old", old_index);
    testsupport::write_file(dir / "start" / "codlings.new", new_index);
    testsupport::RunOptions options;
    options.working_dir = dir / "start";
    options.environment = {{"PATH", (dir / "bin").string()}};
    return testsupport::run_program(root_->path() / "build" / "src" / "codlgen",
                                    {"arj", "lzh", (dir / "old").string()}, options);
  }

  static testsupport::TempDir* root_;
  static RunResult configured_;
  static RunResult built_;
};

testsupport::TempDir* EditionDirBuild::root_ = nullptr;
RunResult EditionDirBuild::configured_;
RunResult EditionDirBuild::built_;

const std::string ALL_VALIDATED =
    "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
    "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
    "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

TEST_F(EditionDirBuild, AcceptsExactlyTheIndexFilesOfItsEdition) {
  ASSERT_EQ(configured_.exit_code, 0) << testsupport::describe(configured_);
  ASSERT_EQ(built_.exit_code, 0) << testsupport::describe(built_);

  RunResult accepted = run_codlgen(NDX, OLD_INDEX, NEW_INDEX);
  EXPECT_EQ(accepted.out.substr(0, ALL_VALIDATED.size()), ALL_VALIDATED) << testsupport::describe(accepted);

  struct {
    const char* label;
    std::string ndx, old_index, new_index;
    std::string out, err;
  } changed[] = {
      {"codlings.ndx", NDX, OLD_INDEX, NEW_INDEX, "Reading CODLINGS.NDX\n",
       "Error: CODLINGS.NDX failed validation\n"},
      {"codlings.old", NDX, OLD_INDEX, NEW_INDEX,
       ALL_VALIDATED.substr(0, 46) + "Reading CODLINGS.OLD\n", "Error: CODLINGS.OLD failed validation\n"},
      {"codlings.new", NDX, OLD_INDEX, NEW_INDEX,
       ALL_VALIDATED.substr(0, 92) + "Reading CODLINGS.NEW\n", "Error: CODLINGS.NEW failed validation\n"},
  };
  changed[0].ndx[0] = '+';
  changed[1].old_index[3] = '6';
  changed[2].new_index[2] = '1';
  for (const auto& c : changed) {
    SCOPED_TRACE(c.label);
    RunResult result = run_codlgen(c.ndx, c.old_index, c.new_index);
    EXPECT_EQ(result.out, c.out) << testsupport::describe(result);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exit_code, 255);
  }
}

}  // namespace
