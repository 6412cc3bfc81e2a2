/*
 * Compares and checks names by the DOS rules, where case does not count. The comparison gives the
 * order and the equality by which the plan sorts and joins its entries; the other functions test a
 * name against fixed ones or explain why a tag is refused.
 */
#include "make_names.h"

#include "platform/ascii_case.h"
#include "shared/dos_names.h"

namespace codldiff {

int compare_names_ignoring_case(std::string_view a, std::string_view b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    // Through unsigned char, bytes above 127 sort after the ASCII letters whether or not plain
    // char is signed.
    int difference =
        static_cast<unsigned char>(ascii_upper(a[i])) - static_cast<unsigned char>(ascii_upper(b[i]));
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  // With an equal common part the shorter name comes first: "AB" before "abc".
  return a.size() < b.size() ? -1 : 1;
}

bool is_index_file_name(std::string_view name) {
  return equal_ignoring_case(name, NDX_FILE_NAME) || equal_ignoring_case(name, OLD_FILE_NAME) ||
         equal_ignoring_case(name, NEW_FILE_NAME);
}

bool is_rebuild_file_name(std::string_view name) {
  // The applier's name is refused only where codlgen would run it: make_collisions.h.
  return equal_ignoring_case(name, RESPONSE_FILE) || equal_ignoring_case(name, WORK_DIR);
}

std::string tag_problem(std::string_view tag) {
  // The first rule broken gives the message, so a tag that is both too long and badly spelled is
  // reported for its characters.
  if (is_directory_name(tag)) return "is not a name codlgen takes";
  if (!is_valid_edition_tag(tag)) return "holds a character that no DOS file name may hold";
  if (tag.size() > LONGEST_TAG)
    return "is longer than " + std::to_string(LONGEST_TAG) +
           " characters, so the archive path .\\CODL<tag>.ZIP would not fit 79 characters";
  return "";
}

}  // namespace codldiff
