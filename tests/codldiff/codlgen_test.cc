// codldiff codlgen and codldiff settings: a codlgen for a package written from a prebuilt one,
// without building again. The written program rebuilds the package with the real stand-ins and
// refuses one whose index files differ; programs that hold no settings record of this layout, and
// packages it cannot write for, are refused with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "codldiff/make_fixture.h"
#include "codldiff/program_sections.h"
#include "index/settings_record.h"
#include "roundtrip/host_archivers.h"
#include "support/program_dirs.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::write_file;

// Used in two ways: run as it stands, and as the program that copies are made from.
const fs::path BUILT_CODLGEN = testsupport::codlgen_binary();

// Every test on this fixture starts with a package already made in out from the editions old and
// new, and with nothing else in the temporary directory. The helpers run codldiff beside these
// directories and codlgen inside an unpacked copy of the package.
class CodlgenForPackage : public MakeTest {
 protected:
  void SetUp() override {
    MakeTest::SetUp();
    std::string rows;
    // Adds numbered rows until the text has at least 20000 bytes; the new edition has the same
    // rows and one line more.
    for (int i = 0; rows.size() < 20000; ++i) rows += "row " + std::to_string(i) + "\n";
    put_old("Notes.txt", rows);
    put_new("Notes.txt", rows + "one more row\n");
    // The length must be given: the text begins with a NUL, and without the 6 the string would be
    // empty. Both editions get the same bytes, so this is the unchanged file, while gone.txt is
    // only in the old edition and Added.txt only in the new.
    put_old("KEEP.DAT", std::string("\x00\x01\x1A\r\n\xFF", 6));
    put_new("KEEP.DAT", std::string("\x00\x01\x1A\r\n\xFF", 6));
    put_old("gone.txt", "gone\n");
    put_new("Added.txt", "added\n");
    // The two tags return in the archive names of the rebuild, CODL0001.ZIP and CODL0002.LZH.
    made_ = make({}, {}, {"0001", "0002"});
    // A fatal failure in SetUp keeps the test body from running, so no test works on a package
    // that was not made.
    ASSERT_EQ(made_.exit_code, 0) << describe(made_);
  }

  // Runs in the temporary directory, so that relative names in args, such as out or codlgen-0002,
  // mean entries there and appear unchanged in the messages.
  RunResult codldiff(const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.working_dir = temp_dir.path();
    options.environment = {{"PATH", host_path()}};
    return testsupport::run_program(codldiff_binary(), args, options);
  }

  // The settings lines that accept the package made in SetUp.
  std::string package_settings() const {
    // Compared word for word with what codldiff prints, so the order of the lines and the form of
    // the values matter. The digests are taken from the output of make, not from the command under
    // test.
    return "CODLGEN_DIGEST_CRC_START=0x" + start_hex() + "\nCODLGEN_DIGEST_PERMUTATION=" +
           BUILT_PERMUTATION + "\nCODLGEN_EXPECTED_NDX_DIGEST=" +
           printed_digest(made_.out, "codlings.ndx") + "\nCODLGEN_EXPECTED_OLD_DIGEST=" +
           printed_digest(made_.out, "codlings.old") + "\nCODLGEN_EXPECTED_NEW_DIGEST=" +
           printed_digest(made_.out, "codlings.new") + "\n";
  }

  // Brings the configured start value into the printed form, four upper-case hex digits: 0x5a
  // becomes 005A. Base 0 lets strtoul accept the 0x prefix.
  static std::string start_hex() {
    char text[8];
    std::snprintf(text, sizeof text, "%04lX", std::strtoul(BUILT_CRC_START, nullptr, 0));
    return text;
  }

  // The package's files in a fresh starting directory, as a user unpacks them.
  fs::path unpack_package(const std::string& name) {
    // Each call in a test needs a name of its own, since copy_file refuses to replace a file that
    // is already there.
    fs::path start = temp_dir / name;
    fs::create_directories(start);
    for (const fs::directory_entry& entry : fs::directory_iterator(out_dir()))
      fs::copy_file(entry.path(), start / entry.path().filename());
    return start;
  }

  // Runs program in start, where it finds the index files; a relative archive directory in args is
  // therefore taken from start, and ../archives lies beside it.
  RunResult run_codlgen(const fs::path& program, const fs::path& start,
                        const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.working_dir = start;
    fs::path standins = testsupport::searchable_program_dir(CODLGEN_STANDINS_DIR, temp_dir.path(), "standins");
    options.environment = {{"PATH", standins.string() + ":" + host_path()}};
    return testsupport::run_program(program, args, options);
  }

  // Kept for its output, which holds the digests that make printed for the three index files.
  RunResult made_;
};

// Each line is 46 characters long with its newline, and a test below cuts the text at 46 and 92 to
// get the first one or two lines. A change of wording must keep these cuts on line ends.
const std::string INDEX_VALIDATED =
    "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
    "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
    "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

// Follows a package all the way: write a codlgen for it, read its settings back, rebuild the new
// edition from an archive of the old one, and compare the unpacked result with the new edition.
TEST_F(CodlgenForPackage, WritesACodlgenThatRebuildsThePackageWithTheStandIns) {
  RunResult written = codldiff({"codlgen", "out", "codlgen-0002"});
  ASSERT_EQ(written.exit_code, 0) << describe(written);
  EXPECT_EQ(written.err, "");
  // Found beside codldiff, as an installed codldiff finds it.
  fs::path template_program =
      fs::canonical(CODLDIFF_BINARY).parent_path() / ".." / "lib" / "codlgen" / "codlgen";
  // The path is folded before it is compared: a program in /b/bin gives
  // /b/bin/../lib/codlgen/codlgen, which is printed as /b/lib/codlgen/codlgen.
  EXPECT_EQ(written.out, "Wrote codlgen-0002 from " + template_program.lexically_normal().string() +
                             ", for the package in out:\n" + package_settings());
  fs::path program = temp_dir / "codlgen-0002";
  struct stat status {};
  ASSERT_EQ(stat(program.c_str(), &status), 0);
  // The owner must be able to execute the written file, as it is run further down. On failure the
  // mode is shown in octal.
  EXPECT_TRUE(S_ISREG(status.st_mode) && (status.st_mode & S_IXUSR)) << std::oct << status.st_mode;

  // Reads the record back out of the written file; it must give the same lines that were printed
  // when it was written.
  RunResult settings = codldiff({"settings", "codlgen-0002"});
  EXPECT_EQ(settings.exit_code, 0) << describe(settings);
  EXPECT_EQ(settings.out, package_settings());

  // The build's own codlgen accepts the sample package only; the written one takes this one.
  fs::path refused_start = unpack_package("start-built");
  // The counter-check: with the same package and arguments the build's codlgen fails at the first
  // index file, so the success below comes from the settings that were written.
  RunResult built = run_codlgen(BUILT_CODLGEN, refused_start, {"zip", "lzh", "../archives"});
  EXPECT_EQ(built.err, "Error: CODLINGS.NDX failed validation\n") << describe(built);

  // The user's side of the rebuild: the old edition as a ZIP archive, packed by the host's own
  // tool, in a directory that is a sibling of each starting directory.
  fs::create_directory(temp_dir / "archives");
  std::vector<std::string> old_names;
  for (const auto& [name, content] : contents(old_dir())) old_names.push_back(name);
  roundtrip::pack_with_host_tool(roundtrip::ArchiveType::zip, old_dir(), old_names,
                                 temp_dir / "archives" / "CODL0001.ZIP");
  // A second starting directory, so that nothing the refused run may have left can affect this
  // one.
  fs::path start = unpack_package("start");
  RunResult rebuilt = run_codlgen(program, start, {"zip", "lzh", "../archives"});
  ASSERT_EQ(rebuilt.exit_code, 0) << describe(rebuilt);
  // Only the beginning is compared, because a successful run may go on to print more.
  EXPECT_TRUE(rebuilt.out.starts_with(INDEX_VALIDATED)) << rebuilt.out;
  fs::path unpacked = temp_dir / "unpacked";
  fs::create_directory(unpacked);
  roundtrip::unpack_with_host_tool(roundtrip::ArchiveType::lzh, start / "CODL0002.LZH", unpacked);
  auto expected = contents(new_dir());
  // Of the index files only codlings.ndx belongs in the rebuilt archive. As whole maps are
  // compared, a leftover gone.txt, codlings.old or codlings.new would fail the test too.
  expected["codlings.ndx"] = read_file(out_dir() / "codlings.ndx");
  // lhasa writes an all upper-case stored name in lower case.
  std::map<std::string, std::string> found;
  for (auto& [name, content] : contents(unpacked)) found[name == "keep.dat" ? "KEEP.DAT" : name] = content;
  EXPECT_EQ(found, expected);
}

// Each index file changed by one byte: the written codlgen stops at that file.
TEST_F(CodlgenForPackage, TheWrittenCodlgenRefusesAPackageWhoseIndexFilesDiffer) {
  RunResult written = codldiff({"codlgen", "out", "codlgen-0002"});
  ASSERT_EQ(written.exit_code, 0) << describe(written);
  // The files are validated in the order NDX, OLD, NEW, so each expected output has the full lines
  // of the files before the changed one, then its bare Reading line. For codlings.new that is the
  // first 92 characters, two lines, and a third without its validated part.
  const struct {
    const char* file;
    std::string out;
    const char* err;
  } cases[] = {
      {"codlings.ndx", "Reading CODLINGS.NDX\n", "Error: CODLINGS.NDX failed validation\n"},
      {"codlings.old", INDEX_VALIDATED.substr(0, 46) + "Reading CODLINGS.OLD\n",
       "Error: CODLINGS.OLD failed validation\n"},
      {"codlings.new", INDEX_VALIDATED.substr(0, 92) + "Reading CODLINGS.NEW\n",
       "Error: CODLINGS.NEW failed validation\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::path start = unpack_package(std::string("start-") + c.file);
    std::string content = read_file(start / c.file);
    // Changes the last byte and keeps the length: a newline becomes a blank, anything else a
    // newline, so the result always differs. The file must not be empty, as back() needs a
    // character.
    content.back() = content.back() == '\n' ? ' ' : '\n';
    write_file(start / c.file, content);
    RunResult result = run_codlgen(temp_dir / "codlgen-0002", start, {"zip", "lzh", "../archives"});
    EXPECT_EQ(result.out, c.out) << describe(result);
    EXPECT_EQ(result.err, c.err);
    // A codlgen that refuses a package ends with 255, where codldiff ends with 1 when it refuses
    // something.
    EXPECT_EQ(result.exit_code, 255);
  }
}

// The copy differs from the program it was made from in the 64 bytes of the record alone, and
// that program is left as it was; --from names the program to copy.
TEST_F(CodlgenForPackage, ChangesOnlyTheRecordOfACopy) {
  // Read before codldiff runs, so that it can show both that the original is untouched and which
  // bytes of the copy differ.
  std::string before = read_file(BUILT_CODLGEN);
  RunResult written = codldiff({"codlgen", "--from", BUILT_CODLGEN.string(), "out", "copy"});
  ASSERT_EQ(written.exit_code, 0) << describe(written);
  EXPECT_EQ(read_file(BUILT_CODLGEN), before);
  std::string copy = read_file(temp_dir / "copy");
  // Must hold before the loop below, which uses one index for both strings.
  ASSERT_EQ(copy.size(), before.size());
  std::string problem;
  codldiff::ProgramImage image(before.begin(), before.end());
  // The place is looked up in the original; since all bytes outside it must be equal, it is the
  // record's place in the copy as well.
  auto place = codldiff::find_section(image, SETTINGS_SECTION_NAME, problem);
  ASSERT_TRUE(place) << problem;
  for (size_t i = 0; i < copy.size(); ++i) {
    bool in_record = i >= place->offset && i < place->offset + SETTINGS_RECORD_SIZE;
    if (!in_record) {
      // Stops at the first wrong byte; a check that went on could print a message for each byte of
      // the program.
      ASSERT_EQ(copy[i], before[i]) << "byte " << i << " outside the record";
    }
  }
  // Without this, a plain copy with no settings written would pass the loop above.
  EXPECT_NE(copy, before);
  // The same program by its installed place or by name: the same copy.
  ASSERT_EQ(codldiff({"codlgen", "out", "copy-by-default"}).exit_code, 0);
  EXPECT_EQ(read_file(temp_dir / "copy-by-default"), copy);
}

// A copy of the build's codlgen with its bytes changed by change.
fs::path damaged_copy(const fs::path& dir, const std::string& name,
                      const std::function<void(std::string& bytes, size_t record)>& change) {
  std::string bytes = read_file(BUILT_CODLGEN);
  codldiff::ProgramImage image(bytes.begin(), bytes.end());
  std::string problem;
  auto place = codldiff::find_section(image, SETTINGS_SECTION_NAME, problem);
  // A fatal assertion can only be used in a function that returns void, so this one records the
  // failure and goes on, with offset 0 in place of the missing section.
  EXPECT_TRUE(place) << problem;
  change(bytes, place ? place->offset : 0);
  fs::path copy = dir / name;
  testsupport::write_executable(copy, bytes);
  return copy;
}

// One way to damage a program. The function gets the whole file, which it may also shorten or
// replace, and the offset in it where the record begins.
struct DamagedProgram {
  const char* label;
  std::function<void(std::string& bytes, size_t record)> change;
  const char* problem;  // part of the refusal
};

// Most rows change a single byte, so that one check at a time has to catch it: the magic from byte
// 0, the layout at 16, the size at 18, the permutation from 22, the first digest from 30 with its
// terminator at 38, and the last reserved byte at 63. The script row replaces the file and ignores
// the offset. The last row cuts the file inside the record, and the refusal then speaks of the
// section table, not of the settings.
const DamagedProgram DAMAGED_PROGRAMS[] = {
    {"a script", [](std::string& bytes, size_t) { bytes = "#!/bin/sh\nexit 0\n"; },
     "is not a program file (ELF or a Windows image)"},
    {"the magic", [](std::string& bytes, size_t record) { bytes[record] = 'X'; },
     "has a section .codlset that holds no codlgen settings"},
    {"another layout", [](std::string& bytes, size_t record) { bytes[record + 16] = 2; },
     "holds settings of layout 2; this codldiff reads layout 1"},
    {"another record size", [](std::string& bytes, size_t record) { bytes[record + 18] = 65; },
     "holds a settings record that says it has 65 bytes, not 64"},
    {"a permutation digit of 8", [](std::string& bytes, size_t record) { bytes[record + 22] = 8; },
     "holds a settings record with values that no codlgen takes"},
    {"a digit twice", [](std::string& bytes, size_t record) { bytes[record + 22] = bytes[record + 23]; },
     "holds a settings record with values that no codlgen takes"},
    {"a digest in lower case", [](std::string& bytes, size_t record) { bytes[record + 30] = 'a'; },
     "holds a settings record with values that no codlgen takes"},
    {"a digest without its terminator", [](std::string& bytes, size_t record) { bytes[record + 38] = '0'; },
     "holds a settings record with values that no codlgen takes"},
    {"the reserved bytes", [](std::string& bytes, size_t record) { bytes[record + 63] = 1; },
     "holds a settings record with values that no codlgen takes"},
    {"cut short within the record", [](std::string& bytes, size_t record) { bytes.resize(record + 10); },
     "is an ELF file without a section table that codldiff can read"},
};

// Built on the package fixture, so each row has a good package in out and only the program can be
// the reason for a refusal.
class DamagedProgramTest : public CodlgenForPackage,
                           public ::testing::WithParamInterface<DamagedProgram> {};

// Both commands must give the same reason for the same program; only the command's name at the
// start of the message differs.
TEST_P(DamagedProgramTest, IsRefusedAndNothingIsWritten) {
  const DamagedProgram& damage = GetParam();
  fs::path program = damaged_copy(temp_dir.path(), "damaged", damage.change);
  std::string before = read_file(program);

  RunResult settings = codldiff({"settings", "damaged"});
  EXPECT_EQ(settings.exit_code, 1) << describe(settings);
  EXPECT_EQ(settings.out, "");
  EXPECT_EQ(settings.err, std::string("codldiff settings: damaged ") + damage.problem + "\n");

  RunResult written = codldiff({"codlgen", "--from", "damaged", "out", "codlgen-0002"});
  EXPECT_EQ(written.exit_code, 1) << describe(written);
  EXPECT_EQ(written.err, std::string("codldiff codlgen: damaged ") + damage.problem + "\n");
  // The exact listing also rules out a temporary file left behind, which a test for codlgen-0002
  // alone would miss.
  EXPECT_EQ(testsupport::list_directory(temp_dir.path()),
            (std::vector<std::string>{"damaged", "new", "old", "out"}));
  // The program named with --from must not be altered by a refused run either.
  EXPECT_EQ(read_file(program), before);
}

INSTANTIATE_TEST_SUITE_P(Each, DamagedProgramTest, ::testing::ValuesIn(DAMAGED_PROGRAMS),
                         [](const auto& info) {
                           // Test names may not hold blanks or punctuation, so only letters and
                           // digits of the label are kept: "a digit twice" becomes adigittwice.
                           // Two labels that differ in nothing else would give the same name,
                           // which GoogleTest rejects.
                           std::string name;
                           for (const char* c = info.param.label; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A program without the section, and one whose section is not of the record's size.
TEST_F(CodlgenForPackage, RefusesProgramsWithoutASettingsSectionOfTheRecordsSize) {
  // The first program is codldiff itself, a readable program file without the section; the second
  // has the section, but with 32 bytes. Both are given by full path, and the messages repeat it as
  // given.
  const struct {
    fs::path program;
    std::string problem;
  } cases[] = {
      {CODLDIFF_BINARY, "has no section named .codlset: it is not a codlgen program"},
      {SHORT_SETTINGS_SECTION_BINARY, "has a section .codlset of 32 bytes, not the 64 of a settings record"},
  };
  for (const auto& c : cases) {
    RunResult settings = codldiff({"settings", c.program.string()});
    EXPECT_EQ(settings.exit_code, 1);
    EXPECT_EQ(settings.err, "codldiff settings: " + c.program.string() + " " + c.problem + "\n");
    RunResult written = codldiff({"codlgen", "--from", c.program.string(), "out", "codlgen-0002"});
    EXPECT_EQ(written.exit_code, 1);
    EXPECT_EQ(written.err, "codldiff codlgen: " + c.program.string() + " " + c.problem + "\n");
    // Checked inside the loop, so that a file written for the first program is not blamed on the
    // second.
    EXPECT_FALSE(fs::exists(temp_dir / "codlgen-0002"));
  }
}

// A FIFO named as the program is refused at once, never waited on.
TEST_F(CodlgenForPackage, RefusesAProgramThatIsNoRegularFile) {
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // codldiff that just opened the name would hang. Mode 0600 lets the owner read it, which leaves
  // its type as the reason for the refusal.
  ASSERT_EQ(mkfifo((temp_dir / "fifo").c_str(), 0600), 0);
  RunResult settings = codldiff({"settings", "fifo"});
  EXPECT_EQ(settings.exit_code, 1) << describe(settings);
  EXPECT_EQ(settings.err, "codldiff settings: cannot read fifo: not a regular file\n");
  RunResult written = codldiff({"codlgen", "--from", "fifo", "out", "codlgen-0002"});
  EXPECT_EQ(written.exit_code, 1) << describe(written);
  EXPECT_EQ(written.err, "codldiff codlgen: cannot read fifo: not a regular file\n");
  EXPECT_FALSE(fs::exists(temp_dir / "codlgen-0002"));
}

// A codlgen whose record has been damaged since codldiff wrote it accepts no index file, as the
// undamaged copy accepts these.
TEST_F(CodlgenForPackage, ACodlgenWithADamagedRecordAcceptsNothing) {
  ASSERT_EQ(codldiff({"codlgen", "out", "good"}).exit_code, 0);
  fs::path start = unpack_package("start");
  // This test creates no ../nowhere, so only the validation lines at the start are checked and not
  // the exit code. They show that the package is good before the record is damaged.
  RunResult good = run_codlgen(temp_dir / "good", start, {"zip", "lzh", "../nowhere"});
  EXPECT_TRUE(good.out.starts_with(INDEX_VALIDATED)) << describe(good);
  std::string written = read_file(temp_dir / "good");
  codldiff::ProgramImage image(written.begin(), written.end());
  std::string problem;
  auto place = codldiff::find_section(image, SETTINGS_SECTION_NAME, problem);
  ASSERT_TRUE(place) << problem;
  // One byte each from the magic, the layout, the size, the permutation, the first digest and the
  // reserved end, the same places that the table of damaged programs uses.
  for (size_t at : {size_t{0}, size_t{16}, size_t{18}, size_t{22}, size_t{30}, size_t{63}}) {
    SCOPED_TRACE(at);
    std::string damaged = written;
    // Writes 9, or 10 where the byte is 9 already, so that every pass really changes something.
    // Each pass starts from the undamaged text, and the damages do not add up.
    damaged[place->offset + at] = static_cast<char>(damaged[place->offset + at] == 9 ? 10 : 9);
    testsupport::write_executable(temp_dir / "damaged", damaged);
    RunResult result = run_codlgen(temp_dir / "damaged", start, {"zip", "lzh", "../nowhere"});
    // The run stops at the first index file, with the same message as for a file whose digest is
    // wrong.
    EXPECT_EQ(result.out, "Reading CODLINGS.NDX\n") << describe(result);
    EXPECT_EQ(result.err, "Error: CODLINGS.NDX failed validation\n");
    EXPECT_EQ(result.exit_code, 255);
  }
}

// One situation in which codldiff codlgen must refuse. The text in err need only occur somewhere
// in the message, so a row can leave out the parts that vary, such as the path of the temporary
// directory or a digest.
struct PackageRefusal {
  const char* label;
  std::function<void(const fs::path& dir)> prepare;  // in the test's temporary directory
  std::vector<std::string> args;                     // after "codldiff codlgen"
  std::string err;                                    // after "codldiff codlgen: "
};

// The beginning of the message up to the digests, shared by the table below and by the test that
// compares the whole message.
std::string listed_mismatch() {
  return "out: its codlings.new lists codlings.ndx with the digest ";
}

// The rows go through the package directory, its index files and the output file in turn. An
// existing output is refused whatever it is, even when it is the very program named with --from.
const PackageRefusal PACKAGE_REFUSALS[] = {
    {"no such directory", [](const fs::path&) {}, {"nosuch", "codlgen-0002"},
     "cannot use nosuch: No such file or directory"},
    {"a file for the directory", [](const fs::path& dir) { write_file(dir / "plain", "x"); },
     {"plain", "codlgen-0002"}, "cannot use plain: Not a directory"},
    {"no codlings.new", [](const fs::path& dir) { fs::remove(dir / "out" / "codlings.new"); },
     {"out", "codlgen-0002"}, "holds no codlings.new (No such file or directory)"},
    {"codlings.old a directory",
     [](const fs::path& dir) {
       // The name has to be free before a directory can take it.
       fs::remove(dir / "out" / "codlings.old");
       fs::create_directory(dir / "out" / "codlings.old");
     },
     {"out", "codlgen-0002"}, "/out/codlings.old is not a regular file"},
    {"codlings.ndx changed since",
     [](const fs::path& dir) { write_file(dir / "out" / "codlings.ndx", "* codlings.ndx\n"); },
     {"out", "codlgen-0002"}, listed_mismatch()},
    {"an output file that exists", [](const fs::path& dir) { write_file(dir / "codlgen-0002", "mine\n"); },
     {"out", "codlgen-0002"}, "codlgen-0002 exists: give a new name"},
    {"the program it copies as the output",
     [](const fs::path& dir) { fs::copy_file(BUILT_CODLGEN, dir / "codlgen-0002"); },
     {"--from", "codlgen-0002", "out", "codlgen-0002"}, "codlgen-0002 exists: give a new name"},
    {"an output file in no directory", [](const fs::path&) {}, {"out", "nosuch/codlgen-0002"},
     "cannot write in nosuch: No such file or directory"},
};

// Every entry below dir, with the content of each regular file.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keyed by the path relative to dir. Directories are entered too, with a fixed text for their
  // content, so a new empty directory also makes two snapshots differ.
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    entries[fs::relative(entry.path(), dir).string()] =
        entry.is_regular_file() ? read_file(entry.path()) : std::string("(not a file)");
  return entries;
}

// Each row starts from a fresh, good package, which its prepare function then spoils or surrounds
// with the obstacle.
class PackageRefusalTest : public CodlgenForPackage,
                           public ::testing::WithParamInterface<PackageRefusal> {};

TEST_P(PackageRefusalTest, IsRefusedAndNothingIsWritten) {
  const PackageRefusal& refusal = GetParam();
  refusal.prepare(temp_dir.path());
  // Taken after prepare, so that a later difference can only come from codldiff. It holds file
  // contents, so overwriting an existing codlgen-0002 would show as well.
  auto before = snapshot(temp_dir.path());
  std::vector<std::string> args = {"codlgen"};
  args.insert(args.end(), refusal.args.begin(), refusal.args.end());
  RunResult result = codldiff(args);
  EXPECT_EQ(result.exit_code, 1) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("codldiff codlgen: ")) << result.err;
  EXPECT_NE(result.err.find(refusal.err), std::string::npos) << result.err;
  EXPECT_EQ(snapshot(temp_dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Each, PackageRefusalTest, ::testing::ValuesIn(PACKAGE_REFUSALS),
                         [](const auto& info) {
                           // Names are formed as for the damaged programs: "codlings.old a
                           // directory" becomes codlingsoldadirectory.
                           std::string name;
                           for (const char* c = info.param.label; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// The message names both digests and this codldiff's settings.
TEST_F(CodlgenForPackage, NamesTheDigestsOfAPackageMadeWithOtherSettings) {
  // The digest that codlings.new still lists. It comes from the output of make, so rewriting
  // codlings.ndx on the next line does not affect it.
  std::string listed = printed_digest(made_.out, "codlings.ndx");
  write_file(out_dir() / "codlings.ndx", read_file(out_dir() / "codlings.ndx") + "+ EXTRA.TXT\n");
  // Has to be taken after the extra line is added: it is the digest that codldiff now computes for
  // the file.
  std::string now = digest(out_dir() / "codlings.ndx");
  RunResult result = codldiff({"codlgen", "out", "codlgen-0002"});
  // Compared in full, unlike in the table above, because here both digests are known.
  EXPECT_EQ(result.err, "codldiff codlgen: " + listed_mismatch() + listed +
                            ", but this codldiff's digest settings (CODLGEN_DIGEST_CRC_START=0x" +
                            start_hex() + ", CODLGEN_DIGEST_PERMUTATION=" + BUILT_PERMUTATION +
                            ") give it " + now +
                            ": the package was made by a codldiff with other settings, or its "
                            "codlings.ndx has changed since\n");
}

// codlgen finds the index files without regard to case, and so does codldiff codlgen.
TEST_F(CodlgenForPackage, FindsTheIndexFilesInAnyCase) {
  for (const char* name : {"codlings.ndx", "codlings.old", "codlings.new"}) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the names change, not the contents, so the digests and the expected settings stay those
    // of the package as it was made.
    fs::rename(out_dir() / name, out_dir() / upper);
  }
  RunResult written = codldiff({"codlgen", "out", "codlgen-0002"});
  ASSERT_EQ(written.exit_code, 0) << describe(written);
  // The first line of the output is left out of the comparison; only the settings after it matter
  // here.
  EXPECT_TRUE(written.out.ends_with(package_settings())) << written.out;
}

// The settings of the build's own codlgen are those it was configured with.
TEST_F(CodlgenForPackage, ShowsTheSettingsOfTheBuildsCodlgen) {
  // Reads the program where it lies and uses nothing of the package from SetUp.
  RunResult settings = codldiff({"settings", BUILT_CODLGEN.string()});
  ASSERT_EQ(settings.exit_code, 0) << describe(settings);
  // The BUILT_ names here are string literals, joined with their neighbours when compiled; only
  // the start value needs start_hex to bring it into printed form.
  EXPECT_EQ(settings.out, "CODLGEN_DIGEST_CRC_START=0x" + start_hex() +
                              "\nCODLGEN_DIGEST_PERMUTATION=" BUILT_PERMUTATION
                              "\nCODLGEN_EXPECTED_NDX_DIGEST=" BUILT_NDX_DIGEST
                              "\nCODLGEN_EXPECTED_OLD_DIGEST=" BUILT_OLD_DIGEST
                              "\nCODLGEN_EXPECTED_NEW_DIGEST=" BUILT_NEW_DIGEST "\n");
}

}  // namespace
}  // namespace codldiff_test
