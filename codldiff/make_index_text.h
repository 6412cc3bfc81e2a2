// The text of the three index files, in the fixed columns that codlgen reads. Every line ends in
// a line feed and is at most MAX_LINE_TEXT characters before it, so that it is one line piece.
#pragma once

#include <functional>
#include <string>

#include "index/line_table.h"
#include "make_names.h"
#include "make_plan.h"

namespace codldiff {

// A line piece fills a slot: 79 characters and a terminator, the line feed among the 79.
constexpr size_t MAX_LINE_TEXT = INDEX_SLOT_SIZE - 2;

// The slots of a table hold as many lines that end in a line feed (the read that then meets the
// end stores nothing).
constexpr size_t MAX_INDEX_LINES = MAX_INDEX_SLOTS;

// The width left for a description behind the marker, a blank, the name field and a blank.
constexpr size_t DESCRIPTION_WIDTH = MAX_LINE_TEXT - (NDX_NAME_COLUMN + NAME_FIELD_WIDTH + 1);

// The digest of a member's file, eight characters.
using DigestOf = std::function<std::string(const Member&)>;

// One line per entry: marker, blank, name field, and a blank and the description when there is one.
std::string ndx_text(const Plan& plan);

// The old tag line, then a line of name field, blank and digest for every old member.
std::string old_text(const std::string& tag, const Plan& plan, const DigestOf& digest_of);

// The new tag line, then a line for every member delivered in the starting directory; the line
// of codlings.ndx holds ndx_digest.
std::string new_text(const std::string& tag, const Plan& plan, const DigestOf& digest_of,
                     const std::string& ndx_digest);

// The number of lines each index file of the plan has.
size_t ndx_line_count(const Plan& plan);
size_t old_line_count(const Plan& plan);
size_t new_line_count(const Plan& plan);

}  // namespace codldiff
