/*
 * Judges a name by its bytes up to the terminator and by exact comparison with the two directory
 * names.
 */
#include "index/name_rules.h"

#include <cstring>

bool is_forbidden_in_name(char c) {
  // Unsigned, so that bytes from 0x80 up do not count as below 0x20.
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || std::strchr("\\/:*?\"<>|", byte) != nullptr;
}

bool holds_forbidden_character(const char* text) {
  for (const char* c = text; *c != '\0'; ++c)
    if (is_forbidden_in_name(*c)) return true;
  return false;
}

bool is_directory_name(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool is_valid_member_name(const char* name) {
  return !is_directory_name(name) && !holds_forbidden_character(name);
}
