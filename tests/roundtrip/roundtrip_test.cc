// The whole way from one edition's archive to the next on the real archivers: the old edition
// packed by the host's own tool, its update package made by codldiff make, a complete codlgen
// run with the stand-in programs on PATH, and the new archive unpacked by the host's own tool
// and compared with the new edition, for every pair of old and new archive types.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <set>
#include <tuple>

#include "roundtrip/editions.h"
#include "roundtrip/host_archivers.h"
#include "support/archiver_rows.h"
#include "support/program_dirs.h"
#include "support/test_support.h"

namespace roundtrip {
namespace {

namespace fs = std::filesystem;
using testsupport::describe;
using testsupport::read_file;
using testsupport::RunResult;

const std::string host_tools_path = "/usr/bin:/bin";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool is_index_file(const std::string& name) { return lower(name) == "codlings.ndx"; }

// The member names in the order of the index files: ASCII order with case ignored.
std::vector<std::string> in_index_order(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return names;
}

// The old member of the same name, case ignored; nullptr when there is none.
const std::pair<const std::string, std::string>* old_version(const Edition& edition,
                                                            const std::string& name) {
  for (const auto& member : edition.old_members)
    if (lower(member.first) == lower(name)) return &member;
  return nullptr;
}

// Members that the package carries: changed (with a delta) or added (whole). A member of the
// same bytes under a new spelling is small enough in these editions to come whole.
std::vector<std::string> delivered_members(const Edition& edition, bool changed_only) {
  std::vector<std::string> names;
  for (const auto& [name, content] : edition.new_members) {
    const auto* old = old_version(edition, name);
    bool changed = old != nullptr && old->second != content;
    bool whole = old == nullptr || (old->second == content && old->first != name);
    if (changed || (!changed_only && whole)) names.push_back(name);
  }
  return in_index_order(names);
}

std::string validated_line(const char* which, const std::string& name) {
  char line[64];
  std::snprintf(line, sizeof line, "%s: %-13s validated\n", which, name.c_str());
  return line;
}

const std::string index_lines =
    "Reading CODLINGS.NDX - CODLINGS.NDX validated\n"
    "Reading CODLINGS.OLD - CODLINGS.OLD validated\n"
    "Reading CODLINGS.NEW - CODLINGS.NEW validated\n";

// The validation lines of every old member, then of every member taken from the starting
// directory, each in index order.
std::string member_lines(const Edition& edition) {
  std::string out;
  std::vector<std::string> old_names;
  for (const auto& [name, content] : edition.old_members) old_names.push_back(name);
  for (const std::string& name : in_index_order(old_names)) out += validated_line("Old", name);
  std::vector<std::string> new_names = delivered_members(edition, false);
  new_names.push_back("codlings.ndx");
  for (const std::string& name : in_index_order(new_names)) out += validated_line("New", name);
  return out;
}

// A line of the archiver's own that looks like one of codlgen's.
bool has_codlgen_line(const std::string& archiver_output) {
  static const char* const codlgen_starts[] = {"Reading ", "Old: ", "New: ", "Applying deltas", "Error: "};
  std::istringstream lines(archiver_output);
  std::string line;
  while (std::getline(lines, line))
    for (const char* start : codlgen_starts)
      if (line.starts_with(start)) return true;
  return false;
}

// codlgen's standard output: the index lines, whatever the unpack program printed (it runs
// next), the member lines, whatever the pack program printed. The archivers share the console.
::testing::AssertionResult stdout_is_as_expected(const std::string& out, const Edition& edition) {
  if (!out.starts_with(index_lines))
    return ::testing::AssertionFailure() << "no index lines first:\n" << out;
  const std::string members = member_lines(edition);
  size_t members_at = out.find(members, index_lines.size());
  if (members_at == std::string::npos)
    return ::testing::AssertionFailure() << "expected member lines\n" << members << "in\n" << out;
  std::string unpack_output = out.substr(index_lines.size(), members_at - index_lines.size());
  std::string pack_output = out.substr(members_at + members.size());
  if (has_codlgen_line(unpack_output) || has_codlgen_line(pack_output))
    return ::testing::AssertionFailure() << "lines of codlgen out of their place:\n" << out;
  return ::testing::AssertionSuccess();
}

std::string expected_stderr(const Edition& edition) {
  std::string err;
  for (const std::string& name : delivered_members(edition, true))
    if (!is_index_file(name)) err += "Applying deltas to: " + name + "\n";
  return err;
}

// The digest that codldiff make printed for the index file, on a line "DIGEST  NAME".
std::string printed_digest(const std::string& out, const std::string& index_file) {
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (line.size() == index_file.size() + 10 && line.ends_with("  " + index_file))
      return line.substr(0, 8);
  return "";
}

struct EditionSource {
  const char* label;
  Edition (*make)();
  bool absolute_old_dir;  // old_codl_dir as an absolute host path, else relative to the start
};

void PrintTo(const EditionSource& source, std::ostream* os) { *os << source.label; }

using RoundTrip = std::tuple<ArchiveType, ArchiveType, EditionSource>;

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {
 protected:
  void SetUp() override {
    rd = std::get<0>(GetParam());
    wr = std::get<1>(GetParam());
    edition = std::get<2>(GetParam()).make();
    absolute_old_dir = std::get<2>(GetParam()).absolute_old_dir;
  }

  fs::path dir(const std::string& name) const { return temp_dir / name; }
  fs::path old_archive() const {
    return dir("archives") / ("CODL" + edition.old_tag + "." + type_extension(rd));
  }
  std::string new_archive_name() const { return "CODL" + edition.new_tag + "." + type_extension(wr); }

  void write_edition(const fs::path& to, const Members& members) {
    fs::create_directory(to);
    for (const auto& [name, content] : members) testsupport::write_file(to / name, content);
  }

  // codldiff make old new package; its standard output, with the printed digests.
  std::string make_package() {
    std::vector<std::string> args = {"make", "old", "new", "package", "--old-tag", edition.old_tag,
                                     "--new-tag", edition.new_tag};
    if (!edition.descriptions.empty()) {
      testsupport::write_file(dir("descriptions.txt"), edition.descriptions);
      args.insert(args.end(), {"--describe", "descriptions.txt"});
    }
    testsupport::RunOptions options;
    options.working_dir = temp_dir.path();
    options.environment = {{"PATH", host_tools_path}};
    RunResult made = testsupport::run_program(CODLDIFF_BINARY, args, options);
    EXPECT_EQ(made.exit_code, 0) << describe(made);
    return made.out;
  }

  // The package's files, copied into the starting directory as a user unpacks them.
  void unpack_package() {
    fs::create_directory(dir("start"));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir("package")))
      fs::copy_file(entry.path(), dir("start") / entry.path().filename());
  }

  fs::path standins_dir() {
    return testsupport::searchable_program_dir(CODLGEN_STANDINS_DIR, dir("."), "standins");
  }

  RunResult run_codlgen(const std::string& package_out) {
    testsupport::RunOptions options;
    options.working_dir = dir("start");
    // The stand-ins, and the directories where they find the host tools: nothing else of ours.
    options.environment = {{"PATH", standins_dir().string() + ":" + host_tools_path}};
    fs::path program = testsupport::codlgen_binary();
    if (!edition.built_in_digests) {
      program = testsupport::codlgen_test_settings_binary();
      options.environment.insert({{"CODLGEN_TEST_CRC_START", BUILT_CRC_START},
                                  {"CODLGEN_TEST_PERMUTATION", BUILT_PERMUTATION},
                                  {"CODLGEN_TEST_NDX_DIGEST", printed_digest(package_out, "codlings.ndx")},
                                  {"CODLGEN_TEST_OLD_DIGEST", printed_digest(package_out, "codlings.old")},
                                  {"CODLGEN_TEST_NEW_DIGEST", printed_digest(package_out, "codlings.new")}});
    }
    return testsupport::run_program(program, {type_word(rd), type_word(wr), old_dir_argument()}, options);
  }

  // codlgen composes the old archive's path in upper case, so an absolute host path is found
  // only through the case-blind lookup of every component. It must fit 79 characters with the
  // archive's name; under a deep $TMPDIR the relative form stands in.
  std::string old_dir_argument() const {
    std::string absolute = dir("archives").string();
    if (absolute_old_dir && absolute.size() + old_archive().filename().string().size() < 79)
      return absolute;
    return "../archives";
  }

  // What the new archive must hold, by name with case ignored: the new edition and the new index.
  Members expected_members() const {
    Members expected;
    for (const auto& [name, content] : edition.new_members) expected[lower(name)] = content;
    expected["codlings.ndx"] = read_file(temp_dir / "package" / "codlings.ndx");
    return expected;
  }

  // The new archive as the host's own tool unpacks it, by name with case ignored; every entry
  // must be a regular file in the top directory, and no two may share a name.
  Members unpacked_members(std::set<std::string>* spellings) {
    fs::create_directory(dir("unpacked"));
    unpack_with_host_tool(wr, dir("start") / new_archive_name(), dir("unpacked"));
    Members unpacked;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir("unpacked"))) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << name << " is not a plain file";
      EXPECT_EQ(unpacked.count(lower(name)), 0u) << name << " appears twice";
      unpacked[lower(name)] = read_file(entry.path());
      spellings->insert(name);
    }
    return unpacked;
  }

  testsupport::TempDir temp_dir;
  ArchiveType rd{}, wr{};
  Edition edition;
  bool absolute_old_dir = false;
};

std::vector<std::string> names_of(const Members& members) {
  std::vector<std::string> names;
  for (const auto& [name, content] : members) names.push_back(name);
  return names;
}

TEST_P(RoundTripTest, NewArchiveHoldsExactlyTheNewEdition) {
  write_edition(dir("old"), edition.old_members);
  write_edition(dir("new"), edition.new_members);
  std::string package_out = make_package();
  ASSERT_FALSE(HasFailure());
  fs::create_directory(dir("archives"));
  pack_with_host_tool(rd, dir("old"), names_of(edition.old_members), old_archive());
  ASSERT_FALSE(HasFailure());
  const std::string old_archive_bytes = read_file(old_archive());
  unpack_package();

  RunResult run = run_codlgen(package_out);

  ASSERT_TRUE(run.exited() && run.exit_code == 0) << describe(run);
  EXPECT_TRUE(stdout_is_as_expected(run.out, edition));
  EXPECT_EQ(run.err, expected_stderr(edition));

  // The old archive is only read; the starting directory holds the package (its deltas now the
  // rebuilt members) and the new archive, and nothing of the run.
  EXPECT_EQ(testsupport::list_directory(dir("archives")),
            std::vector<std::string>{old_archive().filename().string()});
  EXPECT_TRUE(read_file(old_archive()) == old_archive_bytes) << "the old archive changed";
  std::vector<std::string> start_names = testsupport::list_directory(dir("package"));
  start_names.push_back(new_archive_name());
  std::sort(start_names.begin(), start_names.end());
  EXPECT_EQ(testsupport::list_directory(dir("start")), start_names);

  std::set<std::string> spellings;
  Members unpacked = unpacked_members(&spellings);
  Members expected = expected_members();
  ASSERT_EQ(names_of(unpacked), names_of(expected));
  for (const auto& [name, content] : expected)
    EXPECT_TRUE(unpacked[name] == content)
        << name << ": " << unpacked[name].size() << " bytes unpacked, " << content.size() << " expected";
  if (!edition.kept_mixed_case.empty()) {
    EXPECT_EQ(spellings.count(edition.kept_mixed_case), 1u)
        << "the kept member lost its old spelling " << edition.kept_mixed_case;
  }
  if (!edition.respelled.empty()) {
    EXPECT_EQ(spellings.count(edition.respelled), 1u)
        << "the member lacks its new spelling " << edition.respelled;
  }
}

// Every type of the archiver table, in its order; a type of the table that the host archivers
// here cannot pack and unpack is a test failure.
std::vector<ArchiveType> archive_types() {
  const ArchiveType with_host_tools[] = {ArchiveType::lzh, ArchiveType::arj, ArchiveType::zip};
  std::vector<ArchiveType> types;
  for (const testsupport::ArchiverRow& row : testsupport::archiver_rows()) {
    auto type = std::find_if(std::begin(with_host_tools), std::end(with_host_tools),
                             [&](ArchiveType t) { return type_extension(t) == row.type; });
    if (type == std::end(with_host_tools))
      ADD_FAILURE() << "no host archivers for the archive type " << row.type << " in host_archivers.cc";
    else
      types.push_back(*type);
  }
  return types;
}

INSTANTIATE_TEST_SUITE_P(
    AllPairs, RoundTripTest,
    ::testing::Combine(::testing::ValuesIn(archive_types()), ::testing::ValuesIn(archive_types()),
                       ::testing::Values(EditionSource{"sample", &sample_edition, false},
                                         EditionSource{"corners", &corner_edition, true})),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      return type_word(std::get<0>(info.param)) + "_to_" + type_word(std::get<1>(info.param)) + "_" +
             std::get<2>(info.param).label;
    });

}  // namespace
}  // namespace roundtrip
