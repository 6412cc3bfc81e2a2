/*
 * Compares the whole name, not a part of it, in constant memory; one special pattern is settled
 * before the general matcher runs.
 */
#include "platform/dos_wildcard.h"

#include <string.h>

#include "platform/ascii_case.h"

namespace platform {
namespace {

// Iterative glob matching: on a mismatch, let the last "*" swallow one more character.
bool glob_match(const char* name, const char* pattern) {
  const char* star = nullptr;
  const char* star_name = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      star_name = name;
    } else if (*pattern == '?' ||
               (*pattern != '\0' && same_ignoring_case(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // For ab.c against *.c, star_name moves past a, then b, until the point matches.
      pattern = star + 1;
      name = ++star_name;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

bool matches_dos_wildcard(const char* name, const char* pattern) {
  // The general matcher would demand a point, so README would fail.
  if (strcmp(pattern, "*.*") == 0) return true;
  return glob_match(name, pattern);
}

}  // namespace platform
