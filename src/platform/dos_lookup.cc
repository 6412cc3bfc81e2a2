/*
 * Tests on names that keep no state between calls; the caller carries the entry chosen so far from
 * one call to the next.
 */
#include "platform/dos_lookup.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace platform {

bool has_drive_prefix(const char* dos_path) {
  char c = dos_path[0];
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && dos_path[1] == ':';
}

bool better_entry_for(const char* component, const char* entry, const char* chosen) {
  if (!equal_ignoring_case(entry, component)) return false;
  if (chosen == nullptr) return true;
  if (std::strcmp(chosen, component) == 0) return false;  // the exact spelling stays chosen
  // For readme, README replaces Readme, since E sorts before e; a later readme replaces either.
  return std::strcmp(entry, component) == 0 || std::strcmp(entry, chosen) < 0;
}

}  // namespace platform
