// The three header readers and the member checks on headers written byte by byte: every shape
// either accepted with its stored names or refused with its exact message; and the real host
// tool, run on the same bytes as the stand-in runs it, does what the table says of it, so that
// what the stand-ins accept is exactly what the tool unpacks.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "escaped_text.h"
#include "failure.h"
#include "header_shapes.h"
#include "host_tool.h"
#include "member_checks.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "unpackers.h"
#include "write_confinement.h"

namespace standin_tests {
namespace {

namespace fs = std::filesystem;
using standins::ArchiveFormat;

void expect_outcomes(ArchiveFormat format, const std::vector<HeaderShape>& shapes) {
  for (const HeaderShape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    EXPECT_EQ(outcome_of(format, shape.bytes), shape.outcome);
  }
}

TEST(HeaderShapes, Lzh) { expect_outcomes(ArchiveFormat::lzh, lzh_shapes()); }
TEST(HeaderShapes, Arj) { expect_outcomes(ArchiveFormat::arj, arj_shapes()); }
TEST(HeaderShapes, Zip) { expect_outcomes(ArchiveFormat::zip, zip_shapes()); }

// Every entry under dir as the table writes it.
std::string entries_made(const fs::path& dir) {
  std::vector<std::string> entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = standins::escaped(fs::relative(it->path(), dir).string());
    if (it->is_symlink())
      entries.push_back(relative + " -> " + standins::escaped(fs::read_symlink(it->path()).string()));
    else if (it->is_directory())
      entries.push_back(relative + "/");
    else
      entries.push_back(relative);
  }
  std::sort(entries.begin(), entries.end());
  std::string listed;
  for (const std::string& entry : entries) listed += entry + ";";
  return listed;
}

// How long a tool may take on a shape of a few bytes before it counts as never ending (arj spins
// for ever on some names).
constexpr int tool_seconds = 3;

// What the stand-in's own host tool makes of the bytes, run with the stand-in's own words, in a
// fresh directory that it may not write outside of: "hangs: " when it is still running after
// tool_seconds. It runs from a child of the test, which is killed then; the kernel then kills the
// tool too, as it does when a stand-in is killed.
std::string tool_outcome(ArchiveFormat format, const std::string& bytes) {
  testsupport::TempDir root;
  // arj adds ".arj" to a name without a suffix; codlgen's archives all have theirs.
  const char* suffixes[] = {".lzh", ".arj", ".zip"};
  fs::path archive = root / (std::string("SHAPE") + suffixes[static_cast<int>(format)]);
  testsupport::write_file(archive, bytes);
  fs::path out = root / "out";
  fs::create_directory(out);
  const standins::Extractor& unpacker = standins::unpacker_of(format);
  std::vector<std::string> words = unpacker.options;
  words.push_back(archive.string());

  int result[2];
  if (pipe(result) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    char verdict = 'f';
    try {
      if (standins::run_host_tool_for_outcome(unpacker.tool, words, {out, out}).succeeded) verdict = 'o';
    } catch (...) {
      verdict = 'e';
    }
    _exit(write(result[1], &verdict, 1) == 1 ? 0 : 1);
  }
  close(result[1]);
  pollfd ready{result[0], POLLIN, 0};
  char verdict = 'h';
  if (poll(&ready, 1, tool_seconds * 1000) != 1 || read(result[0], &verdict, 1) != 1) verdict = 'h';
  close(result[0]);
  if (verdict == 'h') kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  const char* said = verdict == 'o' ? "ok: " : verdict == 'f' ? "fails: " : verdict == 'h' ? "hangs: " : "not run: ";
  return said + entries_made(out);
}

// The names the stand-in expects the tool to write for an accepted shape, in the form of the
// table; compared with what the tool made once both are folded to one case.
std::string written_names(ArchiveFormat format, const std::string& bytes) {
  standins::ArchiveInput input(bytes);
  std::vector<std::string> names;
  for (const standins::Member& member : standins::list_members(format, input))
    names.push_back(standins::folded_name(standins::escaped(member.written_name)));
  std::sort(names.begin(), names.end());
  std::string listed = "ok: ";
  for (const std::string& name : names) listed += name + ";";
  return listed;
}

void expect_the_tool_agrees(ArchiveFormat format, const std::vector<HeaderShape>& shapes) {
  // Some shapes name places outside the tool's directory: only the kernel keeps the tool in.
  if (standins::landlock_abi() == 0) GTEST_SKIP() << "no Landlock: the tools are not run on hostile shapes";
  for (const HeaderShape& shape : shapes) {
    SCOPED_TRACE(shape.label);
    std::string made = tool_outcome(format, shape.bytes);
    EXPECT_EQ(made, shape.tool);
    // What the stand-in accepts, the tool unpacks, under the names the stand-in expects.
    if (shape.outcome.rfind("accepted: ", 0) == 0) {
      EXPECT_EQ(standins::folded_name(made), standins::folded_name(written_names(format, shape.bytes)));
    }
  }
}

TEST(HeaderShapes, LhasaDoesWhatTheTableSays) { expect_the_tool_agrees(ArchiveFormat::lzh, lzh_shapes()); }
TEST(HeaderShapes, ArjDoesWhatTheTableSays) { expect_the_tool_agrees(ArchiveFormat::arj, arj_shapes()); }
TEST(HeaderShapes, UnzipDoesWhatTheTableSays) { expect_the_tool_agrees(ArchiveFormat::zip, zip_shapes()); }

// The edges of the search for a self-extractor's archive, too large for the table (and for the
// fuzz targets' seeds): the stand-in finds the archive exactly where the tool does.
TEST(SelfExtractors, AreFoundAsFarAsTheToolLooks) {
  struct Case {
    const char* label;
    ArchiveFormat format;
    size_t program_size;
    std::string outcome, tool;
  };
  const std::vector<Case> cases{
      {"LZH, its first header at 64 KiB and 7 bytes", ArchiveFormat::lzh, 64 * 1024 + 7, "accepted: A.TXT;",
       "ok: A.TXT;"},
      {"LZH, its first header a byte further", ArchiveFormat::lzh, 64 * 1024 + 8, "not an LZH archive", "ok: "},
      {"ARJ, its main header in the 16th MiB's last byte", ArchiveFormat::arj, 16 * 1024 * 1024 - 1,
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"ARJ, its main header a byte further", ArchiveFormat::arj, 16 * 1024 * 1024, "not an ARJ archive",
       "fails: "},
  };
  if (standins::landlock_abi() == 0) GTEST_SKIP() << "no Landlock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string bytes = c.format == ArchiveFormat::lzh ? lzh_behind_program(c.program_size)
                                                       : arj_behind_program(c.program_size);
    EXPECT_EQ(outcome_of(c.format, bytes), c.outcome);
    EXPECT_EQ(tool_outcome(c.format, bytes), c.tool);
  }
}

}  // namespace
}  // namespace standin_tests
