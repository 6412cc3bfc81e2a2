// A build of codlgen for one edition: configured with CODLGEN_EDITION_DIR, it accepts exactly the
// index files of that directory. The project is configured and built afresh in a temporary
// directory, codlgen target only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/archiver_rows.h"
#include "support/fake_programs.h"
#include "support/reference_digest.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using testsupport::RunResult;

const char* const NDX = "* CHANGED.TXT   changed\n  KEPT.TXT      kept\n";
const char* const OLD_INDEX = "2025.1\nCHANGED.TXT  0123ABCD\nKEPT.TXT     4567CDEF\n";
// It lists codlings.ndx with its digest under the build's settings, as codldiff writes it, so
// that the build's check of the package against its settings passes.
const std::string NEW_INDEX =
    "2025.2\r\nCHANGED.TXT  89ABCDEF\r\nKEPT.TXT     4567CDEF\r\ncodlings.ndx " +
    reference::digest(NDX, static_cast<uint16_t>(std::strtoul(BUILT_CRC_START, nullptr, 0)),
                      BUILT_PERMUTATION) +
    "\r\n";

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
    // Another spelling, first in byte order: the exact one is taken, as codlgen takes it.
    testsupport::write_file(root / "edition" / "CODLINGS.NDX", "not the index file\r\n");
    // Found without regard to case, as codlgen finds it.
    testsupport::write_file(root / "edition" / "CODLINGS.OLD", OLD_INDEX);
    testsupport::write_file(root / "edition" / "codlings.new", NEW_INDEX);
    configured_ = run_cmake({"-S", CODLGEN_SOURCE_DIR, "-B", (root / "build").string(),
                             "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DBUILD_TESTING=OFF",
                             "-DCODLGEN_DIGEST_CRC_START=" BUILT_CRC_START,
                             "-DCODLGEN_DIGEST_PERMUTATION=" BUILT_PERMUTATION,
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
    for (const std::string& program : testsupport::archiver_programs())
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

// One test for all that the build shows, since every test of this program builds the project
// anew in a process of its own.
TEST_F(EditionDirBuild, AcceptsExactlyItsIndexFilesAndInstallsAlone) {
  ASSERT_EQ(configured_.exit_code, 0) << testsupport::describe(configured_);
  ASSERT_EQ(built_.exit_code, 0) << testsupport::describe(built_);
  // Configured without a build type, as a publisher would: an optimised build.
  EXPECT_NE(testsupport::read_file(root_->path() / "build" / "CMakeCache.txt")
                .find("\nCMAKE_BUILD_TYPE:STRING=Release\n"),
            std::string::npos);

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

  // The build of the codlgen target alone installs: the stand-ins, which it did not build, are
  // left out; codlgen (and codldiff, which computed its digests) and the manual pages go in.
  std::filesystem::path prefix = root_->path() / "prefix";
  RunResult installed = run_cmake({"--install", (root_->path() / "build").string(), "--prefix",
                                   prefix.string()});
  ASSERT_EQ(installed.exit_code, 0) << testsupport::describe(installed);
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "bin" / "codlgen"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix))
    EXPECT_NE(entry.path().extension(), ".EXE") << entry.path();
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "share" / "man" / "man1" / "codldiff.1"));
}

// The configure step alone, with an edition directory that codldiff made with the settings it
// was built with, and the digest settings given.
class EditionSettingsCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    package_root_ = new testsupport::TempDir();
    const std::filesystem::path& root = package_root_->path();
    testsupport::write_file(root / "old" / "A.TXT", "one\n");
    testsupport::write_file(root / "new" / "A.TXT", "two\n");
    testsupport::RunOptions options;
    options.environment = build_environment();
    made_ = testsupport::run_program(
        CODLDIFF_BINARY,
        {"make", (root / "old").string(), (root / "new").string(), (root / "package").string(),
         "--old-tag", "9612", "--new-tag", "9701"},
        options);
  }
  static void TearDownTestSuite() {
    delete package_root_;
    package_root_ = nullptr;
  }

  RunResult configure(const std::string& crc_start, const std::string& permutation,
                      const std::filesystem::path& build_dir) {
    return run_cmake({"-S", CODLGEN_SOURCE_DIR, "-B", build_dir.string(),
                      "-DCMAKE_CXX_COMPILER=" CXX_COMPILER, "-DBUILD_TESTING=OFF",
                      "-DCMAKE_BUILD_TYPE=Debug", "-DCODLGEN_DIGEST_CRC_START=" + crc_start,
                      "-DCODLGEN_DIGEST_PERMUTATION=" + permutation,
                      "-DCODLGEN_EDITION_DIR=" + (package_root_->path() / "package").string()});
  }

  RunResult configure(const std::string& crc_start, const std::string& permutation) {
    testsupport::TempDir build;
    return configure(crc_start, permutation, build.path());
  }

  // Configures, then builds the expected digests alone: the program that reads the edition
  // directory and the check of the package against the build's settings.
  RunResult build_expected_digests(const std::string& crc_start, const std::string& permutation) {
    testsupport::TempDir build;
    RunResult configured = configure(crc_start, permutation, build.path());
    if (!configured.exited() || configured.exit_code != 0) return configured;
    unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
    return run_cmake({"--build", build.path().string(), "--target", "codlgen_expected_digests",
                      "-j", std::to_string(jobs)});
  }

  static testsupport::TempDir* package_root_;
  static RunResult made_;
};

testsupport::TempDir* EditionSettingsCheck::package_root_ = nullptr;
RunResult EditionSettingsCheck::made_;

unsigned long built_start() { return std::strtoul(BUILT_CRC_START, nullptr, 0); }

std::string in_base(const char* format, unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The built start value, and the built permutation with its first two digits swapped.
std::string other_permutation() {
  std::string permutation = BUILT_PERMUTATION;
  std::swap(permutation[0], permutation[1]);
  return permutation;
}

TEST_F(EditionSettingsCheck, TakesTheStartValueInEveryFormOfC) {
  ASSERT_EQ(made_.exit_code, 0) << testsupport::describe(made_);
  for (const std::string& start : {in_base("0x%lX", built_start()), in_base("0%lo", built_start()),
                                   in_base("%lu", built_start()), in_base("0x%lxu", built_start())}) {
    RunResult configured = configure(start, BUILT_PERMUTATION);
    EXPECT_EQ(configured.exit_code, 0) << start << ": " << testsupport::describe(configured);
  }
}

TEST_F(EditionSettingsCheck, RefusesAStartValueThatIsNoCNumber) {
  for (const char* start : {"08", "0x", "-1", "65536", "0x10000", "FFFF", "1e3"}) {
    RunResult configured = configure(start, BUILT_PERMUTATION);
    EXPECT_NE(configured.exit_code, 0) << start;
    EXPECT_NE(configured.err.find("CODLGEN_DIGEST_CRC_START must"), std::string::npos)
        << start << ": " << configured.err;
  }
}

// Settings other than those the package was made with: refused when the build reads the edition
// directory, naming both settings of this build and the line to configure with. (A package that
// agrees with the build's settings is the one EditionDirBuild builds for.)
TEST_F(EditionSettingsCheck, RefusesSettingsThatDisagreeWithThePackage) {
  ASSERT_EQ(made_.exit_code, 0) << testsupport::describe(made_);
  const struct {
    std::string start, permutation;
  } cases[] = {{in_base("0x%04lX", built_start() ^ 0x1021), BUILT_PERMUTATION},
               {in_base("0%lo", built_start()), other_permutation()}};
  for (const auto& c : cases) {
    RunResult built = build_expected_digests(c.start, c.permutation);
    // CMake wraps the message's lines.
    std::string message;
    for (char ch : built.out + built.err)
      if (!(std::isspace(static_cast<unsigned char>(ch)) && !message.empty() && message.back() == ' '))
        message += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    EXPECT_NE(built.exit_code, 0) << c.start << " " << c.permutation;
    for (const std::string& part : std::vector<std::string>{
             "holds a package made with other digest settings", "CODLGEN_DIGEST_CRC_START=" + c.start,
          "CODLGEN_DIGEST_PERMUTATION=" + c.permutation, "-B build-9701",
          "-DCODLGEN_DIGEST_CRC_START=<its start value>"})
      EXPECT_NE(message.find(part), std::string::npos) << part << " in\n" << built.out << built.err;
  }
}

}  // namespace
