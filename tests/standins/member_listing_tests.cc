// The stand-ins' own reading of archive headers, on archives the real tools wrote.
#include <gtest/gtest.h>

#include "archive_members.h"
#include "failure.h"
#include "header_shapes.h"
#include "standin_harness.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

using standins::ArchiveFormat;
using standins::Member;
using testsupport::describe;
using testsupport::write_file;

// One way to have a real tool write an archive: write_with() runs "/usr/bin/" + program with
// words, then the archive's path, then the two file names. The format is handed to list_members()
// as given, so it must match what the program writes.
struct Written {
  const char* label;
  ArchiveFormat format;
  std::string program;
  std::vector<std::string> words;  // ahead of the archive and the names
  const char* suffix;
};

// The zip entry must stay last: FindsTheZipEndRecordBehindACommentOfEveryLength takes it with
// writers.back().
const std::vector<Written> writers{
    {"jlha level 0", ArchiveFormat::lzh, "jlha", {"aq0"}, ".lzh"},
    {"jlha level 1", ArchiveFormat::lzh, "jlha", {"aq1"}, ".lzh"},
    {"jlha level 2", ArchiveFormat::lzh, "jlha", {"aq2"}, ".lzh"},
    {"arj", ArchiveFormat::arj, "arj", {"a", "-y"}, ".arj"},
    {"zip", ArchiveFormat::zip, "zip", {"-q"}, ".zip"},
};

// A semicolon closes each name, and a member of another kind than regular is marked, so comparing
// one string checks names, order and kinds together. Two regular files give
// "Top.txt;sub/Inner.Dat;", no members give "".
std::string names_of(const std::vector<Member>& members) {
  std::string names;
  for (const Member& member : members)
    names += member.name + (member.kind == standins::MemberKind::regular ? "" : " (not a file)") + ";";
  return names;
}

class MemberListing : public testsupport::TempDirTest {
 protected:
  std::string write_with(const Written& writer) {
    fs::path dir = temp_dir.path();
    write_file(dir / "Top.txt", "top\n");
    write_file(dir / "sub" / "Inner.Dat", std::string(5000, 'x'));
    fs::path archive = dir / (std::string("out") + writer.suffix);
    // The three jlha rows all write out.lzh, and one test runs them in the same directory. These
    // tools add to an archive that exists, so without the removal a later row would start from an
    // earlier row's file.
    fs::remove(archive);
    std::vector<std::string> words = writer.words;
    words.push_back(archive.string());
    words.push_back("Top.txt");
    words.push_back("sub/Inner.Dat");
    testsupport::RunOptions options;
    options.working_dir = dir;
    options.environment = testsupport::host_tool_environment();
    auto result = testsupport::run_program("/usr/bin/" + writer.program, words, options);
    EXPECT_EQ(result.exit_code, 0) << describe(result);
    return testsupport::read_file(archive);
  }
};

std::vector<Member> list(ArchiveFormat format, const std::string& bytes) {
  standins::ArchiveInput input(bytes);
  return standins::list_members(format, input);
}

TEST_F(MemberListing, ReadsTheStoredNamesOfRealArchives) {
  for (const Written& writer : writers) {
    SCOPED_TRACE(writer.label);
    EXPECT_EQ(names_of(list(writer.format, write_with(writer))), "Top.txt;sub/Inner.Dat;");
  }
}

TEST_F(MemberListing, ACutArchiveFailsOrListsOnlyMembersItHolds) {
  for (const Written& writer : writers) {
    SCOPED_TRACE(writer.label);
    std::string bytes = write_with(writer);
    // Length 0 is the empty file; the whole archive is left out, since
    // ReadsTheStoredNamesOfRealArchives covers it.
    for (size_t length = 0; length < bytes.size(); ++length) {
      try {
        std::string names = names_of(list(writer.format, bytes.substr(0, length)));
        // True when the full list starts with names. "" and "Top.txt;" pass, while a name cut
        // short, "Top.t;", fails at its semicolon.
        EXPECT_EQ(std::string("Top.txt;sub/Inner.Dat;").rfind(names, 0), 0u)
            << "cut at " << length << ": " << names;
      } catch (const standins::Failure&) {
      }
    }
  }
}

// The end record is searched for behind a comment of up to 65,535 bytes, the most its 16-bit
// length can say; the archive with the longest comment is checked by unzip as well.
TEST_F(MemberListing, FindsTheZipEndRecordBehindACommentOfEveryLength) {
  const Written& zip = writers.back();
  ASSERT_EQ(zip.format, ArchiveFormat::zip);
  const std::string plain = write_with(zip);
  // Without a comment the end record closes the file, and its last two bytes are the comment's
  // length. The loop overwrites them in place, which is right only while they are the final bytes.
  ASSERT_EQ(plain.substr(plain.size() - 2), std::string(2, '\0')) << "zip wrote a comment of its own";
  for (size_t length : {size_t{1}, size_t{65534}, size_t{65535}}) {
    SCOPED_TRACE("a comment of " + std::to_string(length) + " bytes");
    std::string bytes = plain;
    // The length is stored low byte first: 65534 is 0xfffe, so 0xfe goes here and 0xff into the
    // last byte.
    bytes[bytes.size() - 2] = static_cast<char>(length & 0xff);
    bytes[bytes.size() - 1] = static_cast<char>(length >> 8);
    bytes += std::string(length, 'c');

    EXPECT_EQ(outcome_of(ArchiveFormat::zip, bytes), "accepted: Top.txt;sub/Inner.Dat;");

    if (length != 65535) continue;
    write_file(temp_dir / "commented.zip", bytes);
    testsupport::RunOptions options;
    options.environment = plain_environment();
    auto listed = testsupport::run_program("/usr/bin/unzip", {"-qql", (temp_dir / "commented.zip").string()}, options);
    EXPECT_EQ(listed.exit_code, 0) << describe(listed);
  }
}

}  // namespace
}  // namespace standin_tests
