/*
 * Builds the two pairs of editions that the round trip runs on. One is read from the examples
 * directory of the source tree at each call. The other is composed in memory from literals and a
 * seeded generator, so its bytes are the same on every run and a failure can be repeated.
 */
#include "roundtrip/editions.h"

#include <filesystem>

#include "support/files.h"

namespace roundtrip {
namespace {

namespace fs = std::filesystem;

Members read_members(const fs::path& dir) {
  Members members;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    members[entry.path().filename().string()] = testsupport::read_file(entry.path());
  return members;
}

std::string first_line(const fs::path& file) {
  std::string text = testsupport::read_file(file);
  // Without a newline, find returns npos and the whole text is the result.
  return text.substr(0, text.find('\n'));
}

// Bytes of every value, with the ones a text-mode tool would change (CR, LF, 0x1A, NUL) close
// together, so that any translation shows.
std::string binary_table(size_t size, unsigned seed) {
  std::string bytes;
  unsigned state = seed;
  while (bytes.size() < size) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the byte comes from bits 16
    // to 23.
    bytes += static_cast<char>(state >> 16);
    // The length 6 is needed because the literal holds a NUL, where the string would otherwise
    // end. The first insertion takes 997 bytes to 1003, and the next comes at 1994.
    if (bytes.size() % 997 == 0) bytes += std::string("\r\n\x1a\0\n\r", 6);
  }
  // An insertion near the end can overshoot the size, so the surplus is cut.
  bytes.resize(size);
  return bytes;
}

}  // namespace

Edition sample_edition() {
  const fs::path examples = fs::path(CODLGEN_SOURCE_DIR) / "examples";
  Edition edition;
  edition.old_tag = first_line(examples / "old.tag");
  edition.new_tag = first_line(examples / "new.tag");
  edition.old_members = read_members(examples / "old");
  edition.new_members = read_members(examples / "new");
  edition.descriptions = testsupport::read_file(examples / "descriptions.txt");
  edition.built_in_digests = true;
  return edition;
}

Edition corner_edition() {
  std::string old_table = binary_table(40000, 7);
  // The first 20000 bytes are shared with the old member and the other seed changes the rest:
  // 70000 bytes in all, above 65536.
  std::string new_table = old_table.substr(0, 20000) + binary_table(50000, 11);
  Edition edition;
  edition.old_tag = "9702";
  edition.new_tag = "9801";
  edition.old_members = {
      {"codlings.ndx", "* codlings.ndx\n  KEEPSAKE.TXT\n"},
      {"TABLEDAT.BIN", old_table},
      {"MixCase.Txt", "kept with its old spelling\r\n"},
      {"respelt.txt", "respelt\n"},
      {"KEEPSAKE.TXT", "a name of twelve characters, kept\n"},
      {"NOTES.TXT", "line one\r\nline two\r\n"},
      {"REMOVED.TXT", "gone in the next edition\n"},
      {"EMPTY.TXT", ""},
  };
  // No codlings.ndx here: the test expects the one from the generated package.
  edition.new_members = {
      {"TABLEDAT.BIN", new_table},
      {"MixCase.Txt", "kept with its old spelling\r\n"},
      {"ReSpelt.Txt", "respelt\n"},
      {"KEEPSAKE.TXT", "a name of twelve characters, kept\n"},
      {"NOTES.TXT", "line one\r\nline two, changed\r\nline three\r\n"},
      {"ADDENDUM.TXT", "added, also twelve characters long\n"},
      {"EMPTY.TXT", ""},
  };
  edition.kept_mixed_case = "MixCase.Txt";
  edition.respelled = "ReSpelt.Txt";
  return edition;
}

}  // namespace roundtrip
