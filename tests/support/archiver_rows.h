// The rows of the archiver table (src/shared/archiver_table.cc) as the tests that run every
// archive type use them, so that a type added to the table is tested without a list of its own:
// its name, its two programs, and each option text split into the words the program gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ArchiverRow {
  std::string type;  // "LZH", also the archives' extension
  std::string unpack_program;
  std::vector<std::string> unpack_words;  // ahead of the archive: {"e", "-a1"}
  std::string pack_program;
  std::vector<std::string> pack_words;  // ahead of the archive and the response file: {"a"}
};

// Every row, in the table's order.
const std::vector<ArchiverRow>& archiver_rows();

// The row of the type (in upper case); a test failure, and an empty row, for none.
ArchiverRow archiver_row(std::string_view type);

// Each program of the table once: the archivers codlgen locates at its start.
std::vector<std::string> archiver_programs();

}  // namespace testsupport
