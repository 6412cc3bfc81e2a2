// A package made by codldiff make, unpacked into a starting directory, takes codlgen (with the
// printed digests) from the old edition's archive to the new one, with the stand-in programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "archive_members.h"
#include "codldiff/make_fixture.h"
#include "roundtrip/host_archivers.h"
#include "support/program_dirs.h"

namespace codldiff_test {
namespace {

using testsupport::describe;
using testsupport::read_file;

// Takes a package through a whole rebuild: make() compares two small editions, the old one is
// packed as an archive, the package is copied into start/, and codlgen runs there with the digests
// that make printed. The tests then hold codlgen's output, and in two of them the members of the
// new archive, against the directories. The helpers share the directories under temp_dir, so order
// counts: make() comes first, as it fills out_dir() and prints the text that run_codlgen() reads.
// pack_old_edition() is needed as well wherever the run has to get past the extraction.
class CodlgenOnMadePackage : public MakeTest {
 protected:
  fs::path start() const { return temp_dir / "start"; }
  fs::path archives() const { return temp_dir / "archives"; }

  // The old edition packed with the host's zip, as CODL<tag>.ZIP in archives/.
  void pack_old_edition(const std::string& old_tag) {
    fs::path zip = find_on_path("zip");
    ASSERT_FALSE(zip.empty()) << "zip (Debian package zip) is needed";
    fs::create_directory(archives());
    // With -j zip stores bare names without the directory part, as an edition holds its members;
    // -X leaves extra file attributes out.
    std::vector<std::string> args = {"-q", "-X", "-j", (archives() / ("CODL" + old_tag + ".ZIP")).string()};
    for (const auto& [name, content] : contents(old_dir())) args.push_back((old_dir() / name).string());
    auto packed = testsupport::run_program(zip, args);
    // A failed ASSERT leaves only this helper, not the test that called it, and it compiles only
    // in a function returning void.
    ASSERT_EQ(packed.exit_code, 0) << describe(packed);
  }

  // The package's files copied into start/, as a user unpacks them.
  void unpack_package() {
    fs::create_directory(start());
    // copy_file throws when the target exists, so start/ must not hold an earlier copy of the
    // package; a test that unpacks again removes start/ first.
    for (const fs::directory_entry& entry : fs::directory_iterator(out_dir()))
      fs::copy_file(entry.path(), start() / entry.path().filename());
  }

  testsupport::RunResult run_codlgen(const std::string& made_out, const std::vector<std::string>& args) {
    testsupport::RunOptions options;
    options.working_dir = start();
    options.environment = {
        {"PATH", testsupport::searchable_program_dir(CODLGEN_STANDINS_DIR, temp_dir.path(), "standins")
                      .string() + ":" + host_path()},
        {"CODLGEN_TEST_CRC_START", "0xFFFF"},
        {"CODLGEN_TEST_PERMUTATION", "64201357"},
        {"CODLGEN_TEST_NDX_DIGEST", printed_digest(made_out, "codlings.ndx")},
        {"CODLGEN_TEST_OLD_DIGEST", printed_digest(made_out, "codlings.old")},
        {"CODLGEN_TEST_NEW_DIGEST", printed_digest(made_out, "codlings.new")}};
    return testsupport::run_program(testsupport::codlgen_test_settings_binary(), args, options);
  }
};

// Printed before any line about a member, so it serves both as the head of a full output and as a
// prefix to test for.
const std::string INDEX_VALIDATED =
    "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
    "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
    "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

// One member for each fate: Long.txt and Poem.poe change, KEEP.TXT is kept, gone.txt is removed
// and Added.txt is added.
TEST_F(CodlgenOnMadePackage, CodlgenBuildsTheNewEditionFromThePackage) {
  std::string long_text;
  // The size is tested before each append, so the text ends with the first row that reaches 40000
  // bytes: row 4567, at 40002 bytes.
  for (int i = 0; long_text.size() < 40000; ++i) long_text += "row " + std::to_string(i) + "\n";
  put_old("Long.txt", long_text);
  put_new("Long.txt", long_text + "one more row\n");
  put_old("Poem.poe", "first verse\n");
  put_new("Poem.poe", "first verse\nsecond verse\n");
  put_old("KEEP.TXT", "kept\n");
  put_new("KEEP.TXT", "kept\n");
  put_old("gone.txt", "gone\n");
  put_new("Added.txt", "added\n");
  // The old edition carries an index of its own, which is why codlings.ndx appears among the Old
  // lines as well as the New ones.
  put_old("codlings.ndx", "* codlings.ndx\n");
  auto made = make();
  ASSERT_EQ(made.exit_code, 0) << describe(made);
  pack_old_edition("9612");
  unpack_package();

  auto result = run_codlgen(made.out, {"zip", "zip", archives().string()});

  ASSERT_EQ(result.exit_code, 0) << describe(result);
  // Each group is sorted with case ignored: gone.txt stands before KEEP.TXT, although K precedes g
  // in ASCII. KEEP.TXT has an Old line but no New one, as the package does not deliver it.
  EXPECT_EQ(result.out, INDEX_VALIDATED +
                            "Old: codlings.ndx  validated\n"
                            "Old: gone.txt      validated\n"
                            "Old: KEEP.TXT      validated\n"
                            "Old: Long.txt      validated\n"
                            "Old: Poem.poe      validated\n"
                            "New: Added.txt     validated\n"
                            "New: codlings.ndx  validated\n"
                            "New: Long.txt      validated\n"
                            "New: Poem.poe      validated\n");
  ASSERT_TRUE(fs::exists(start() / "CODL9701.ZIP"));
  fs::path unzip = find_on_path("unzip");
  ASSERT_FALSE(unzip.empty()) << "unzip (Debian package unzip) is needed";
  fs::path unpacked = temp_dir / "unpacked";
  auto listed = testsupport::run_program(
      unzip, {"-q", (start() / "CODL9701.ZIP").string(), "-d", unpacked.string()});
  ASSERT_EQ(listed.exit_code, 0) << describe(listed);
  // The new directory has no codlings.ndx, since make refuses one there; the rebuilt archive must
  // hold the package's copy besides the edition's own files.
  auto expected = contents(new_dir());
  expected["codlings.ndx"] = read_file(out_dir() / "codlings.ndx");
  EXPECT_EQ(contents(unpacked), expected);
}

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One archive type in three vocabularies: codlgen's command line, the host tool that unpacks, and
// the lister of stored names. The three must agree within a row.
struct OutputType {
  const char* word;
  roundtrip::ArchiveType type;
  standins::ArchiveFormat format;
};

const OutputType OUTPUT_TYPES[] = {
    {"lzh", roundtrip::ArchiveType::lzh, standins::ArchiveFormat::lzh},
    {"arj", roundtrip::ArchiveType::arj, standins::ArchiveFormat::arj},
    {"zip", roundtrip::ArchiveType::zip, standins::ArchiveFormat::zip},
};

// The same bytes under a new spelling: the rebuilt archive of every type must store the new
// edition's spelling, as its codlings.ndx names it. A small member comes whole, a long one as a
// delta, so both ways codlgen writes a delivered member are taken.
TEST_F(CodlgenOnMadePackage, RespelledMembersTakeTheNewSpellingInEveryType) {
  std::string long_text;
  for (int i = 0; long_text.size() < 40000; ++i) long_text += "paragraph " + std::to_string(i) + "\n";
  put_old("readme", "read me first\n");
  put_new("README", "read me first\n");
  put_old("LongDoc.txt", long_text);
  put_new("LONGDOC.TXT", long_text);
  put_old("Kept.Txt", "kept\n");
  put_new("Kept.Txt", "kept\n");
  auto made = make();
  ASSERT_EQ(made.exit_code, 0) << describe(made);
  // A change of case alone makes a member a delivered one: LONGDOC.TXT and README are marked
  // although their bytes are the same, while Kept.Txt has a blank mark.
  EXPECT_EQ(read_file(out_dir() / "codlings.ndx"),
            "* codlings.ndx\n"
            "  Kept.Txt    \n"
            "* LONGDOC.TXT \n"
            "+ README      \n");
  if (fs::exists(out_dir() / "LONGDOC.TXT")) {
    EXPECT_LT(fs::file_size(out_dir() / "LONGDOC.TXT"), long_text.size()) << "should be a delta";
  }
  pack_old_edition("9612");

  // Keyed by lower-case names, because this map checks content only; the spelling is checked on
  // the archive's own member list.
  std::map<std::string, std::string> expected = {{"readme", "read me first\n"},
                                                 {"longdoc.txt", long_text},
                                                 {"kept.txt", "kept\n"},
                                                 {"codlings.ndx", read_file(out_dir() / "codlings.ndx")}};
  for (const OutputType& output : OUTPUT_TYPES) {
    SCOPED_TRACE(output.word);
    // The package and the old archive are made once for all types, but each type needs a fresh
    // start/, without the files of the pass before.
    fs::remove_all(start());
    unpack_package();
    auto result = run_codlgen(made.out, {"zip", output.word, archives().string()});
    ASSERT_EQ(result.exit_code, 0) << describe(result);
    std::string extension = lower(output.word);
    // The archive's extension is in capitals: the word lzh leads to CODL9701.LZH.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::path archive = start() / ("CODL9701." + extension);

    std::vector<std::string> stored;
    for (const standins::Member& member : standins::list_members(output.format, archive))
      stored.push_back(member.name);
    // Byte order puts capitals before small letters, so codlings.ndx comes last in the expected
    // list.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"Kept.Txt", "LONGDOC.TXT", "README", "codlings.ndx"}));

    fs::path unpacked = temp_dir / ("unpacked-" + extension);
    fs::create_directory(unpacked);
    roundtrip::unpack_with_host_tool(output.type, archive, unpacked);
    std::map<std::string, std::string> by_lower_name;
    for (const auto& [name, content] : contents(unpacked)) by_lower_name[lower(name)] = content;
    // Compared inside EXPECT_TRUE, so a failure prints this message and not the 40000 bytes of
    // long_text.
    EXPECT_TRUE(by_lower_name == expected) << "the archive's content differs";
  }
}

// An index file of 512 lines is the most that a package holds; codlgen must take it whole.
TEST_F(CodlgenOnMadePackage, CodlgenReadsIndexFilesAtTheLimit) {
  // Both packages fill an index file to exactly 512 lines: 511 removed members and the tag line in
  // codlings.old, or 510 added ones with the tag line and the line of codlings.ndx in
  // codlings.new.
  const struct {
    int old_only, new_only;
  } packages[] = {{511, 0}, {0, 510}};
  for (const auto& package : packages) {
    // make refuses an output directory that is not empty, and members left from the first package
    // would raise the count of the second. remove_all accepts a missing directory, as out/ and
    // start/ are on the first pass.
    fs::remove_all(old_dir());
    fs::remove_all(new_dir());
    fs::remove_all(out_dir());
    fs::remove_all(start());
    fs::create_directory(old_dir());
    fs::create_directory(new_dir());
    for (int i = 0; i < package.old_only; ++i) put_old("O" + std::to_string(i) + ".TXT", "o\n");
    for (int i = 0; i < package.new_only; ++i) put_new("N" + std::to_string(i) + ".TXT", "n\n");
    auto made = make();
    ASSERT_EQ(made.exit_code, 0) << describe(made);
    unpack_package();
    // There is no old archive, so the run stops at the extraction, after the index files.
    auto result = run_codlgen(made.out, {"zip", "zip", archives().string()});
    // Only the beginning is compared, because what follows comes from the extraction that cannot
    // succeed here.
    EXPECT_TRUE(result.out.starts_with(INDEX_VALIDATED))
        << package.old_only << " old, " << package.new_only << " new: " << describe(result);
  }
}

}  // namespace
}  // namespace codldiff_test
