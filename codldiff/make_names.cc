#include "make_names.h"

#include "index/name_rules.h"
#include "platform/ascii_case.h"

namespace codldiff {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return compare_names_ignoring_case(a, b) == 0;
}

bool is_name_character(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool all_name_characters(std::string_view part) {
  for (char c : part)
    if (!is_name_character(c)) return false;
  return true;
}

// DOS opens a device, not a file, for these base names, whatever the extension.
bool is_device_name(std::string_view base) {
  static const std::string_view devices[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
      "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",
      "LPT9"};
  for (std::string_view device : devices)
    if (equal_ignoring_case(base, device)) return true;
  return false;
}

}  // namespace

int compare_names_ignoring_case(std::string_view a, std::string_view b) {
  size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    int difference =
        static_cast<unsigned char>(ascii_upper(a[i])) - static_cast<unsigned char>(ascii_upper(b[i]));
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool is_plain_dos_name(std::string_view name) {
  size_t point = name.find('.');
  std::string_view base = name.substr(0, point);
  std::string_view extension = point == std::string_view::npos ? "" : name.substr(point + 1);
  if (base.empty() || base.size() > 8 || !all_name_characters(base)) return false;
  if (point != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  if (!all_name_characters(extension)) return false;
  return !is_device_name(base);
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
  if (is_directory_name(std::string(tag).c_str())) return "is not a name codlgen takes";
  for (char c : tag)
    if (is_forbidden_in_name(c)) return "holds a character that no DOS file name may hold";
  if (tag.size() > LONGEST_TAG)
    return "is longer than " + std::to_string(LONGEST_TAG) +
           " characters, so the archive path .\\CODL<tag>.ZIP would not fit 79 characters";
  return "";
}

}  // namespace codldiff
