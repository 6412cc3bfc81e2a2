// Index content is untrusted (its digest is a CRC and can be forged), so every name that a later
// stage turns into a path, and both edition tags, are refused when they could leave their
// directory, act as a wildcard or hold a byte no DOS file name may hold.
#include "index/name_checks.h"

#include <cstring>

#include "driver/fatal_error.h"
#include "driver/fixed_names.h"
#include "driver/names.h"
#include "driver/path_buffer.h"
#include "index/line_table.h"

namespace {

constexpr int NDX_NAME_COLUMN = 2;
constexpr int MEMBER_NAME_COLUMN = 0;
constexpr int NAME_FIELD_WIDTH = 12;

bool is_forbidden_character(unsigned char c) {
  return c < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

bool holds_forbidden_character(const char* text) {
  for (const char* c = text; *c != '\0'; ++c)
    if (is_forbidden_character(static_cast<unsigned char>(*c))) return true;
  return false;
}

// An empty name passes: the stages that use it keep their behaviour for it.
bool is_valid_member_name(const char* name) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return !holds_forbidden_character(name);
}

void check_member_name(const char* line, int column) {
  PathBuffer name;
  cut_name_field(name, nullptr, line, column);
  if (!is_valid_member_name(name.c_str())) fatal_error_with("Invalid member name %s", name.c_str());
}

// A changed or added member lies in the starting directory, where the response file is written,
// and names there match without regard to case: a member named like the response file would be
// overwritten by the list, packed with the list as its content, and deleted at exit.
void check_starting_directory_name(const char* line) {
  PathBuffer name;
  cut_name_field(name, nullptr, line, NDX_NAME_COLUMN);
  if (compare_names(name.c_str(), RESPONSE_FILE, NAME_FIELD_WIDTH) == 0)
    fatal_error_with("Invalid member name %s", name.c_str());
}

// Only "*" and "+" members and kept members with a name in column 2 become paths later.
bool ndx_line_names_a_path(const char* line) {
  switch (line[0]) {
    case '*':
    case '+':
      return true;
    case '-':
    case '|':
      return false;
    default:
      return line[NDX_NAME_COLUMN] != ' ';
  }
}

bool lies_in_starting_directory(const char* line) { return line[0] == '*' || line[0] == '+'; }

void check_ndx_names() {
  for (int i = 0; i <= ndx_lines.slot_count - 2; ++i) {
    const char* line = ndx_lines.slots[i];
    if (!ndx_line_names_a_path(line)) continue;
    check_member_name(line, NDX_NAME_COLUMN);
    if (lies_in_starting_directory(line)) check_starting_directory_name(line);
  }
}

void check_member_lines(const LineTable& table) {
  for (int i = 1; i <= table.slot_count - 2; ++i) check_member_name(table.slots[i], MEMBER_NAME_COLUMN);
}

// The tag is slot 0 without its line feed. The slot itself stays as loaded: the stage that needs
// the tag strips the line feed in place later.
void check_edition_tag(const LineTable& table) {
  PathBuffer tag;
  tag.assign(table.slots[0]);
  strip_newline(tag.data());
  if (holds_forbidden_character(tag.c_str())) fatal_error_with("Invalid edition tag %s", tag.c_str());
}

}  // namespace

void check_index_names() {
  check_ndx_names();
  check_member_lines(old_lines);
  check_member_lines(new_lines);
  check_edition_tag(old_lines);
  check_edition_tag(new_lines);
}
