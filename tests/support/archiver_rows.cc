/*
 * Turns the shared archiver table into rows with their option texts split into words, built once,
 * then looked up by type or reduced to program names.
 */
#include "support/archiver_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "shared/archiver_table.h"

namespace testsupport {
namespace {

std::vector<std::string> words_of(const char* option_text) {
  // Splits at whitespace alone, so quotes do not group: "e -a1" gives {"e", "-a1"}, and an empty
  // text gives no words.
  std::istringstream words(option_text);
  std::vector<std::string> result;
  for (std::string word; words >> word;) result.push_back(word);
  return result;
}

}  // namespace

const std::vector<ArchiverRow>& archiver_rows() {
  // Filled on the first call and never changed, so references to it stay valid between calls.
  static const std::vector<ArchiverRow> rows = [] {
    std::vector<ArchiverRow> made;
    for (const ArchiverEntry& entry : archiver_table)
      made.push_back({entry.type, entry.unpack_program, words_of(entry.unpack_options),
                      entry.pack_program, words_of(entry.pack_options)});
    return made;
  }();
  return rows;
}

ArchiverRow archiver_row(std::string_view type) {
  for (const ArchiverRow& row : archiver_rows())
    if (row.type == type) return row;
  // Marks the test failed without ending it: the caller goes on with a default row.
  ADD_FAILURE() << "the archiver table has no type " << type;
  return {};
}

std::vector<std::string> archiver_programs() {
  std::vector<std::string> programs;
  for (const ArchiverRow& row : archiver_rows()) {
    // A program that both unpacks and packs is listed once, at its first place in table order.
    for (const std::string& program : {row.unpack_program, row.pack_program})
      if (std::find(programs.begin(), programs.end(), program) == programs.end())
        programs.push_back(program);
  }
  return programs;
}

}  // namespace testsupport
