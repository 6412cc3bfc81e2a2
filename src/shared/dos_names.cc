/*
 * Tests names byte by byte against DOS rules. The member and edition checks refuse listed bytes
 * and let the rest pass, while the strict 8.3 check accepts only listed characters. The unpacking
 * check shares just the control-byte test with them. The functions keep no state, so they can be
 * called in any order.
 */
#include "shared/dos_names.h"

#include "platform/ascii_case.h"

namespace {

constexpr std::string_view FORBIDDEN_IN_NAME = "\\/:*?\"<>|";

// The punctuation that a plain DOS name may hold besides letters and digits.
constexpr std::string_view NAME_PUNCTUATION = "!#$%&'()-@^_`{}~";

// DOS opens a device, not a file, for these base names, whatever the extension.
constexpr std::string_view DEVICE_NAMES[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
    "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",
    "LPT9"};

// Where char is signed, byte 0x80 would be negative without the cast and count as a control byte.
bool is_control_byte(char c) { return static_cast<unsigned char>(c) < 0x20; }

bool is_plain_name_character(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return NAME_PUNCTUATION.find(c) != std::string_view::npos;
}

bool all_plain_name_characters(std::string_view part) {
  for (char c : part)
    if (!is_plain_name_character(c)) return false;
  return true;
}

bool is_device_name(std::string_view base) {
  for (std::string_view device : DEVICE_NAMES)
    if (equal_ignoring_case(base, device)) return true;
  return false;
}

}  // namespace

bool is_forbidden_in_name(char c) {
  return is_control_byte(c) || FORBIDDEN_IN_NAME.find(c) != std::string_view::npos;
}

bool holds_forbidden_character(std::string_view text) {
  for (char c : text)
    if (is_forbidden_in_name(c)) return true;
  return false;
}

bool is_directory_name(std::string_view name) { return name == "." || name == ".."; }

bool is_valid_member_name(std::string_view name) {
  return !is_directory_name(name) && !holds_forbidden_character(name);
}

bool is_valid_edition_tag(std::string_view tag) { return !holds_forbidden_character(tag); }

bool is_unpackable_name(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name)
    if (is_control_byte(c)) return false;
  return true;
}

bool is_plain_dos_name(std::string_view name) {
  // The split is at the first point: A.B.C gives base A and extension B.C, which is refused later
  // because a point is no plain character.
  size_t point = name.find('.');
  std::string_view base = name.substr(0, point);
  std::string_view extension = point == std::string_view::npos ? "" : name.substr(point + 1);
  if (base.empty() || base.size() > 8 || !all_plain_name_characters(base)) return false;
  // A name that ends in its point is refused; one without a point passes with an empty extension.
  if (point != std::string_view::npos && (extension.empty() || extension.size() > 3)) return false;
  if (!all_plain_name_characters(extension)) return false;
  // Only the base is compared, so CON.TXT is refused just as CON is.
  return !is_device_name(base);
}
