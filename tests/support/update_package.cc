/*
 * Builds update packages on disk and runs a program against them in an environment made for the
 * test. A Package describes the old archive, the index files and the files of the starting
 * directory; write_package writes them out and records the index digests, which environment() then
 * passes on. fresh_root comes before write_package, because it empties the root and forgets those
 * digests. The free functions compute digests, compare directory trees and pick lines out of a
 * result for the checks.
 */
#include "support/update_package.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "index/file_digest.h"
#include "platform/platform.h"
#include "support/archiver_rows.h"

namespace update_package {

namespace {

// Digest settings other than the built-in ones, so that a run with the wrong settings fails.
constexpr const char* CRC_START = "0x1D0F";
constexpr const char* PERMUTATION = "70615243";

#ifdef _WIN32
constexpr const char* PATH_SEPARATOR = ";";
#else
constexpr const char* PATH_SEPARATOR = ":";
#endif

// The old file goes first because copy_file without an overwrite option fails when the target
// exists.
void copy_program(const fs::path& from, const fs::path& dir, const std::string& name) {
  fs::remove(dir / name);
  fs::copy_file(from, dir / name);
  testsupport::make_executable(dir / name);
}

// Pads to 12 characters: "beta.txt" gets four spaces. A longer name is kept whole, not cut.
std::string padded_name(const std::string& name) {
  std::string field = name;
  if (field.size() < 12) field.resize(12, ' ');
  return field;
}

// codlings.old / codlings.new: the tag line, then "name digest" lines.
std::string member_index(const std::string& tag, const std::vector<Member>& members,
                         const std::map<std::string, std::string>& overrides) {
  std::string text = tag + "\n";
  for (const Member& member : members) {
    // An override puts a chosen digest in the line in place of the computed one, so a test can
    // make an index disagree with its member.
    auto override = overrides.find(member.name);
    std::string digest = override != overrides.end() ? override->second : digest_of(member.content);
    text += padded_name(member.name) + " " + digest + "\n";
  }
  return text;
}

// The test programs run on POSIX and, built for Windows, under wine.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

}  // namespace

// One member of each kind. beta.txt changes and comes as a delta, delta.txt is added and comes
// whole, omega.txt is only in the old archive, and alpha.txt and gamma.dat are kept, so
// new_members leaves them out. gamma.dat is built with its length, 14, because its zero byte would
// otherwise end the string after "gamma".
Package standard_package() {
  Package package;
  package.ndx_lines = {
      "| member       change",
      "* codlings.ndx",
      "  alpha.txt    kept",
      "* beta.txt     changed",
      "+ delta.txt    added",
      "- omega.txt    removed",
      "= gamma.dat    kept",
      "#   a comment whose name column is blank",
  };
  package.old_members = {{"alpha.txt", "alpha, kept\n"},
                         {"beta.txt", "beta, first edition\n"},
                         {"gamma.dat", std::string("gamma\0\x1a\r\n kept", 14)},
                         {"omega.txt", "omega, removed\n"}};
  package.new_members = {{"beta.txt", "beta, second edition\n"}, {"delta.txt", "delta, added\n"}};
  package.start_files = {{"beta.txt", fake_delta("beta, second edition\n")},
                         {"delta.txt", "delta, added\n"}};
  return package;
}

Package package_with_two_deltas() {
  Package package;
  package.ndx_lines = {
      "| member       change",
      "* codlings.ndx",
      "  alpha.txt    kept",
      "* beta.txt     changed",
      "+ delta.txt    added",
      "* eps.txt      changed",
      "- omega.txt    removed",
      "#   a comment whose name column is blank",
  };
  package.old_members = {{"alpha.txt", "alpha, kept\n"},
                         {"beta.txt", "beta, first edition\n"},
                         {"eps.txt", "eps, first edition\n"},
                         {"omega.txt", "omega, removed\n"}};
  package.new_members = {{"beta.txt", "beta, second edition\n"},
                         {"delta.txt", "delta, added\n"},
                         {"eps.txt", "eps, second edition\n"}};
  package.start_files = {{"beta.txt", fake_delta("beta, second edition\n")},
                         {"delta.txt", "delta, added\n"},
                         {"eps.txt", fake_delta("eps, second edition\n")}};
  return package;
}

// file_digest works on a stream, so the content goes through a scratch file that is removed on
// return. The first call also sets the digest settings in the test process itself, and must do so
// before file_digest reads them. A file that cannot be opened fails the test and gives an empty
// string.
std::string digest_of(const std::string& content) {
  // file_digest reads its settings once, from the same variables as codlgen_test_settings.
  static const bool settings_set = [] {
    set_environment("CODLGEN_TEST_CRC_START", CRC_START);
    set_environment("CODLGEN_TEST_PERMUTATION", PERMUTATION);
    return true;
  }();
  (void)settings_set;
  testsupport::TempDir scratch;
  fs::path file = scratch.path() / "member";
  testsupport::write_file(file, content);
  platform::Stream* stream = platform::open_stream(file.string().c_str(), "rb");
  if (!stream) {
    ADD_FAILURE() << "cannot open " << file;
    return "";
  }
  const char* digest = file_digest(stream);
  // Copied into a string of its own before the stream is closed; a null digest becomes an empty
  // string.
  std::string result = digest ? digest : "";
  platform::close_stream(stream);
  return result;
}

// Maps each path below dir to its content, so that two snapshots can be compared. A directory that
// does not exist gives an empty snapshot, and subdirectories that may not be read are passed over.
Snapshot snapshot(const fs::path& dir) {
  Snapshot entries;
  std::error_code error;
  if (!fs::exists(dir, error)) return entries;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::string name = fs::relative(entry.path(), dir).string();
    // Asked before is_regular_file, which follows links: a link to a file would otherwise be
    // recorded by the file's content and a changed target could go unseen.
    if (entry.is_symlink())
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      entries[name] = testsupport::read_file(entry.path());
    else
      entries[name] = "<dir>";
  }
  return entries;
}

// The first loop finds what was removed or altered, the second what is new, so a name appears
// once. With before {a: 1, b: 2} and after {b: 3, c: 4} the result is a, b, c.
std::vector<std::string> changed_entries(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, content] : before) {
    auto found = after.find(name);
    if (found == after.end() || found->second != content) changed.push_back(name);
  }
  for (const auto& [name, content] : after)
    if (!before.count(name)) changed.push_back(name);
  return changed;
}

// A final newline adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// Leaves out the progress and probe lines, known by their prefix; rfind with position 0 matches
// only at the start of the line.
std::vector<std::string> error_lines(const testsupport::RunResult& result) {
  std::vector<std::string> lines;
  for (const std::string& line : lines_of(result.err))
    if (line.rfind("Applying deltas to: ", 0) != 0 && line.rfind("[fault-probe]", 0) != 0) lines.push_back(line);
  return lines;
}

// Empty when no line is left after the filter, so callers can compare without checking first.
std::string last_error_line(const testsupport::RunResult& result) {
  std::vector<std::string> lines = error_lines(result);
  return lines.empty() ? "" : lines.back();
}

// Changes only slashes and the ASCII letters a to z: "/tmp/t-ab" becomes "\TMP\T-AB".
std::string dos_upper(const std::string& host_path) {
  std::string text = host_path;
  for (char& c : text) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

fs::path fake_tool_binary() { return FAKE_TOOL_BINARY; }

// The log is removed because fake programs append to it, and records of an earlier run would be
// counted with the next. extra_env_ and ignored_at_start_ are not reset here, so scripts set
// earlier stay in force.
void UpdatePackageTest::fresh_root(const std::string& name) {
  root_ = temp_dir.path() / name;
  fs::remove_all(root_);
  for (const char* what : {"fake.log", "list.copy", "console.out"}) fs::remove(record(what));
  fs::create_directories(start());
  fs::create_directories(bin());
  index_digests_.clear();
  use_fake_programs();
}

void UpdatePackageTest::use_fake_programs() {
  for (const std::string& name : testsupport::archiver_programs()) copy_program(fake_tool_binary(), bin(), name);
  // The applier of the update package lies in the starting directory.
  copy_program(fake_tool_binary(), start(), "MENDO.EXE");
  // PATH holds this one directory, so a program that is not among the fakes is not found on the
  // host either.
  path_ = bin().string();
}

void UpdatePackageTest::use_standins(const fs::path& standins_dir) {
  for (const std::string& name : testsupport::archiver_programs()) copy_program(standins_dir / name, bin(), name);
  copy_program(standins_dir / "MENDO.EXE", start(), "MENDO.EXE");
  // bin() comes first, so its programs win over host programs of the same name in /usr/bin and
  // /bin.
  path_ = bin().string() + PATH_SEPARATOR + "/usr/bin" + PATH_SEPARATOR + "/bin";
}

void UpdatePackageTest::install_tool(const fs::path& dir, const std::string& name) {
  copy_program(fake_tool_binary(), dir, name);
}

// Replaces a copy that use_fake_programs may have put there. The script is stored under the
// program's name alone, so the same name in two directories follows one script, the one set last.
void UpdatePackageTest::script_program(const fs::path& dir, const std::string& name,
                                       const std::string& script) {
  fs::remove(dir / name);
  testsupport::install_fake_program(dir, name);
  extra_env_[testsupport::fake_script_variable(name)] = script;
}

// Type "X" with tag "1" gives CODL1.X in old_dir().
fs::path UpdatePackageTest::old_archive(const std::string& type, const std::string& tag) const {
  return old_dir() / ("CODL" + tag + "." + type);
}

// Writes the old archive under the package's old tag, then the index files, then the starting
// files. A null archive_bytes means an archive made from old_members; otherwise the given bytes
// are written as they are.
void UpdatePackageTest::write_package(const Package& package, const std::string& rd_type,
                                      const std::string* archive_bytes) {
  fs::create_directories(old_dir());
  testsupport::write_file(old_archive(rd_type, package.old_tag),
                          archive_bytes ? *archive_bytes : fake_archive(package.old_members));
  std::string ndx;
  for (const std::string& line : package.ndx_lines) ndx += line + "\n";
  std::map<std::string, std::string> files = {
      {"codlings.ndx", ndx},
      {"codlings.old", member_index(package.old_tag, package.old_members, package.old_digest_override)},
      {"codlings.new", member_index(package.new_tag, package.new_members, package.new_digest_override)}};
  // Raw bytes replace the generated index before anything is written, so the recorded digest
  // matches the file that lands on disk, however odd its content.
  for (const auto& [name, bytes] : package.raw_index_files) files[name] = bytes;
  for (const auto& [name, bytes] : files) {
    testsupport::write_file(start() / name, bytes);
    index_digests_[name] = digest_of(bytes);
  }
  // Comes last and leaves index_digests_ alone, so a starting file named like an index replaces
  // that index while the digest of the earlier bytes stays.
  for (const Member& file : package.start_files) testsupport::write_file(start() / file.name, file.content);
}

std::map<std::string, std::string> UpdatePackageTest::environment() const {
  // An index that was not written since fresh_root gets eight dashes in place of a digest.
  auto digest = [this](const char* name) {
    auto found = index_digests_.find(name);
    return found == index_digests_.end() ? std::string("--------") : found->second;
  };
  std::map<std::string, std::string> env = {
      {"PATH", path_},
      {"CODLGEN_TEST_CRC_START", CRC_START},
      {"CODLGEN_TEST_PERMUTATION", PERMUTATION},
      {"CODLGEN_TEST_NDX_DIGEST", digest("codlings.ndx")},
      {"CODLGEN_TEST_OLD_DIGEST", digest("codlings.old")},
      {"CODLGEN_TEST_NEW_DIGEST", digest("codlings.new")},
      {"FAKE_PROGRAM_LOG", log().string()},
      {"FAKE_LIST_COPY", list_copy().string()},
  };
  // Applied last, so a test's own value wins over the standard one, PATH and the digests included.
  for (const auto& [name, value] : extra_env_) env[name] = value;
  return env;
}

testsupport::RunOptions UpdatePackageTest::run_options() const {
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  // Standard output goes to a file, so result.out stays empty and console_text() has the output;
  // the error stream is still captured in result.err.
  options.stdout_file = console();
  options.ignored_signals = ignored_at_start_;
  return options;
}

testsupport::RunResult UpdatePackageTest::run(const std::vector<std::string>& args,
                                              const fs::path& program) {
  return testsupport::run_program(program, args, run_options());
}

testsupport::RunResult UpdatePackageTest::run_standard(const std::string& rd, const std::string& wr,
                                                       const fs::path& program) {
  return run({rd, wr, old_dir().string()}, program);
}

// Empty when the run wrote nothing there (or never started).
std::string UpdatePackageTest::console_text() const {
  std::ifstream stream(console(), std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

}  // namespace update_package
