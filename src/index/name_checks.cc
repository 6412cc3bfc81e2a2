// Index content is untrusted (its digest is a CRC and can be forged), so every name that a later
// stage turns into a path, and both edition tags, are refused when they could leave their
// directory, act as a wildcard or hold a byte no DOS file name may hold.
#include "index/name_checks.h"

#include "shared/dos_names.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "shared/text_trimming.h"
#include "shared/path_buffer.h"
#include "index/index_line.h"
#include "index/line_table.h"

namespace {

constexpr const char* INVALID_MEMBER_NAME_FORMAT = "Invalid member name %s";

void check_member_name(const char* line, int column) {
  PathBuffer name;
  cut_name_field(name, nullptr, line, column);
  if (!is_valid_member_name(name.c_str()))
    fatal_error_with(INVALID_MEMBER_NAME_FORMAT, name.c_str());
}

// A changed or added member lies in the starting directory, where the response file is written,
// and names there match without regard to case: a member named like the response file would be
// overwritten by the list, packed with the list as its content, and deleted at exit.
void check_starting_directory_name(const char* line) {
  PathBuffer name;
  cut_name_field(name, nullptr, line, NDX_NAME_COLUMN);
  if (compare_names(name.c_str(), RESPONSE_FILE, NAME_FIELD_WIDTH) == 0)
    fatal_error_with(INVALID_MEMBER_NAME_FORMAT, name.c_str());
}

// The same lines as the response file lists: every name that becomes a path later.
void check_ndx_names() {
  for (int i = 0; i <= last_usable_slot(ndx_lines); ++i) {
    const char* line = ndx_lines.slots[i];
    NdxChange change = ndx_change(line);
    if (!names_a_new_member(change)) continue;
    check_member_name(line, NDX_NAME_COLUMN);
    if (lies_in_starting_directory(change)) check_starting_directory_name(line);
  }
}

void check_member_lines(const LineTable& table) {
  for (int i = FIRST_MEMBER_SLOT; i <= last_usable_slot(table); ++i)
    check_member_name(table.slots[i], MEMBER_NAME_COLUMN);
}

// The tag is its slot without the line feed. The slot itself stays as loaded: the stage that
// needs the tag strips the line feed in place later.
void check_edition_tag(const LineTable& table) {
  PathBuffer tag;
  tag.assign(table.slots[TAG_SLOT]);
  strip_newline(tag.data());
  if (!is_valid_edition_tag(tag.c_str())) fatal_error_with("Invalid edition tag %s", tag.c_str());
}

}  // namespace

void check_index_names() {
  check_ndx_names();
  check_member_lines(old_lines);
  check_member_lines(new_lines);
  check_edition_tag(old_lines);
  check_edition_tag(new_lines);
}
