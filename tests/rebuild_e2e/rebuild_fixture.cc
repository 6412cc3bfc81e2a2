/*
 * Builds the world in which the tests run the program: a directory tree with fake tools, an
 * edition's archive, index files and package files, and the environment that ties them together.
 * SetUp makes the directories and tools, write_edition then fills them and records the digest of
 * each index file, and run hands those digests to the program through environment(). Tests
 * therefore call write_edition before run, and script_program or set_env before the run they are
 * meant to affect. The free functions make and read the fake formats and take the digests and
 * snapshots that tests compare.
 */
#include "rebuild_e2e/rebuild_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "index/file_digest.h"
#include "platform/platform.h"

namespace rebuild_test {

namespace {

// Digest settings other than the defaults, so that a run with the wrong settings fails.
constexpr const char* CRC_START = "0x1D0F";
constexpr const char* PERMUTATION = "70615243";

const char* const ARCHIVERS[] = {"LHA.EXE", "ARJ.EXE", "PKZIP.EXE", "PKUNZIP.EXE"};

// The old file goes first because fs::copy_file throws when its target exists, and a test may
// install over a tool that SetUp put there.
void install_fake_tool(const fs::path& dir, const std::string& name) {
  fs::remove(dir / name);
  fs::copy_file(FAKE_TOOL_BINARY, dir / name);
  testsupport::make_executable(dir / name);
}

// Fills the name column to exactly 12 characters: "beta.txt" gains four spaces, and a name longer
// than 12 would be cut.
std::string padded_name(const std::string& name) {
  std::string field = name;
  field.resize(12, ' ');
  return field;
}

// The first line is the tag, then comes one line for each member in the order given: padded name,
// a space, digest. An override whose name matches no member has no effect.
std::string member_index(const std::string& tag, const std::vector<Member>& members,
                         const std::map<std::string, std::string>& overrides,
                         const fs::path& scratch) {
  std::string text = tag + "\n";
  for (const Member& member : members) {
    auto override = overrides.find(member.name);
    std::string digest = override != overrides.end() ? override->second
                                                       : digest_of_text(scratch, member.content);
    text += padded_name(member.name) + " " + digest + "\n";
  }
  return text;
}

}  // namespace

Edition standard_edition() {
  Edition edition;
  edition.ndx_lines = {
      "| member       change",
      "* codlings.ndx",
      "  alpha.txt    kept",
      "* beta.txt     changed",
      "+ delta.txt    added",
      "- omega.txt    removed",
      "= gamma.dat    kept",
      "#   a comment whose name column is blank",
  };
  // The content of gamma.dat needs its explicit length of 14 (5 + 1 + 1 + 2 + 5 bytes), since a
  // string built from the bare literal would end at the zero byte.
  edition.old_members = {{"alpha.txt", "alpha, kept\n"},
                         {"beta.txt", "beta, first edition\n"},
                         {"gamma.dat", std::string("gamma\0\x1a\r\n kept", 14)},
                         {"omega.txt", "omega, removed\n"}};
  edition.new_members = {{"beta.txt", "beta, second edition\n"}, {"delta.txt", "delta, added\n"}};
  edition.package_files = {{"beta.txt", fake_delta("beta, second edition\n")},
                           {"delta.txt", "delta, added\n"}};
  return edition;
}

std::string fake_delta(const std::string& new_content) { return "FAKEDELTA\n" + new_content; }

namespace {

// The test programs run on POSIX and, built for Windows, under wine.
void set_environment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  // The 1 makes setenv replace a value inherited from the caller's environment.
  setenv(name, value, 1);
#endif
}

}  // namespace

// Returns an empty string when the file cannot be opened or file_digest gives null; the first case
// also fails the test without stopping it.
std::string digest_of(const fs::path& file) {
  // file_digest reads its settings once, from the same variables as codlgen_test_settings.
  static const bool settings_set = [] {
    set_environment("CODLGEN_TEST_CRC_START", CRC_START);
    set_environment("CODLGEN_TEST_PERMUTATION", PERMUTATION);
    return true;
  }();
  (void)settings_set;
  platform::Stream* stream = platform::open_stream(file.string().c_str(), "rb");
  if (!stream) {
    ADD_FAILURE() << "cannot open " << file;
    return "";
  }
  const char* digest = file_digest(stream);
  // Copied before the stream is closed, so the result does not depend on how long the pointer
  // stays valid.
  std::string result = digest ? digest : "";
  platform::close_stream(stream);
  return result;
}

// Overwrites scratch and then deletes it, so the path must not name a file the test still needs.
std::string digest_of_text(const fs::path& scratch, const std::string& content) {
  testsupport::write_file(scratch, content);
  std::string digest = digest_of(scratch);
  fs::remove(scratch);
  return digest;
}

// The size lets content hold line feeds and zero bytes. {"delta.txt", "delta, added\n"} becomes
// "delta.txt", "13", the 13 bytes and one more line feed.
std::string fake_archive(const std::vector<Member>& members) {
  std::string bytes = "FAKEARC\n";
  for (const Member& member : members)
    bytes += member.name + "\n" + std::to_string(member.content.size()) + "\n" + member.content + "\n";
  return bytes;
}

// Bytes without the header line give an empty list, the same result as an archive without members;
// a size that is not a number makes std::stoul throw.
std::vector<Member> read_fake_archive(const std::string& bytes) {
  std::vector<Member> members;
  std::istringstream archive(bytes);
  std::string line, name, size;
  if (!std::getline(archive, line) || line != "FAKEARC") return members;
  while (std::getline(archive, name) && std::getline(archive, size)) {
    std::string content(std::stoul(size), '\0');
    archive.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Skips the line feed after the content. Otherwise the next name would read as empty and the
    // real name would be parsed as a size.
    archive.ignore(1);
    members.push_back({name, content});
  }
  return members;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    // Links are tested first because is_regular_file follows them and would record the target's
    // content instead.
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[name] = testsupport::read_file(entry.path());
    else
      files[name] = "<dir>";
  }
  return files;
}

// Changes ASCII letters only, whatever the locale: "/tmp/old" becomes "\TMP\OLD".
std::string dos_upper(const std::string& host_path) {
  std::string text = host_path;
  for (char& c : text) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The old archive's directory is left to write_edition, since a test may still change
// old_dir_name.
void RebuildTest::SetUp() {
  fs::create_directories(start());
  fs::create_directories(bin());
  for (const char* name : ARCHIVERS) install_fake_tool(bin(), name);
  // The applier of the update package lies in the starting directory.
  install_fake_tool(start(), "MENDO.EXE");
}

void RebuildTest::install_tool(const fs::path& dir, const std::string& name) {
  install_fake_tool(dir, name);
}

// The tag is fixed at 1, the default old_tag, whereas write_edition takes the tag from the
// edition.
fs::path RebuildTest::old_archive(const std::string& type) const {
  return old_dir() / ("CODL1." + type);
}

void RebuildTest::write_edition(const Edition& edition, const std::string& rd_type) {
  fs::create_directories(old_dir());
  testsupport::write_file(old_dir() / ("CODL" + edition.old_tag + "." + rd_type),
                          fake_archive(edition.old_members));
  std::string ndx;
  for (const std::string& line : edition.ndx_lines) ndx += line + "\n";
  // Lies outside start(), where the program runs.
  fs::path scratch = root() / "digest.tmp";
  const std::map<std::string, std::string> index_files = {
      {"codlings.ndx", ndx},
      {"codlings.old", member_index(edition.old_tag, edition.old_members,
                                    edition.old_digest_override, scratch)},
      {"codlings.new", member_index(edition.new_tag, edition.new_members,
                                    edition.new_digest_override, scratch)}};
  for (const auto& [name, text] : index_files) {
    testsupport::write_file(start() / name, text);
    // Taken from the file as written, so a test that alters an index file afterwards makes it
    // disagree with the digest passed to the run.
    index_digests_[name] = digest_of(start() / name);
  }
  for (const Member& file : edition.package_files) testsupport::write_file(start() / file.name, file.content);
}

// The script travels in an environment variable derived from the name alone, so programs of the
// same name in two directories share the last script set.
void RebuildTest::script_program(const fs::path& dir, const std::string& name,
                                 const std::string& script) {
  fs::remove(dir / name);
  testsupport::install_fake_program(dir, name);
  scripts_[testsupport::fake_script_variable(name)] = script;
}

std::map<std::string, std::string> RebuildTest::environment() const {
  std::map<std::string, std::string> env = {
      {"PATH", bin().string()},
      {"CODLGEN_TEST_CRC_START", CRC_START},
      {"CODLGEN_TEST_PERMUTATION", PERMUTATION},
      {"CODLGEN_TEST_NDX_DIGEST", index_digests_.count("codlings.ndx") ? index_digests_.at("codlings.ndx") : ""},
      {"CODLGEN_TEST_OLD_DIGEST", index_digests_.count("codlings.old") ? index_digests_.at("codlings.old") : ""},
      {"CODLGEN_TEST_NEW_DIGEST", index_digests_.count("codlings.new") ? index_digests_.at("codlings.new") : ""},
      {"FAKE_PROGRAM_LOG", log().string()},
      {"FAKE_LIST_COPY", list_copy().string()},
  };
  // insert keeps entries that already exist, so set_env cannot replace PATH or the other variables
  // listed above.
  env.insert(scripts_.begin(), scripts_.end());
  return env;
}

testsupport::RunResult RebuildTest::run(const std::vector<std::string>& args) {
  testsupport::RunOptions options;
  options.working_dir = start();
  options.environment = environment();
  options.stdout_file = console();
  return testsupport::run_program(testsupport::codlgen_test_settings_binary(), args, options);
}

testsupport::RunResult RebuildTest::run_standard(const std::string& rd, const std::string& wr) {
  return run({rd, wr, old_dir().string()});
}

// Binary mode keeps line endings as the program wrote them; a console file that does not exist
// reads as empty text.
std::string RebuildTest::console_text() const {
  std::ifstream stream(console(), std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

}  // namespace rebuild_test
