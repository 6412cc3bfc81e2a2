// ASCII case: DOS names match without regard to the case of the 26 ASCII letters, and of no other
// byte, whatever the host's locale says. Every comparison of names that ignores case uses these.
#pragma once

#include <string_view>

// The upper-case form of an ASCII letter; every other byte unchanged.
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool same_ignoring_case(char a, char b) { return ascii_upper(a) == ascii_upper(b); }

// Upper-cases the ASCII letters of a terminated text in place.
inline void upper_case_in_place(char* text) {
  for (; *text != '\0'; ++text) *text = ascii_upper(*text);
}

// Whether two terminated texts are equal once ASCII letters are folded: equal up to and
// including the terminator, so a prefix is not equal.
constexpr bool equal_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (!same_ignoring_case(*a, *b)) return false;
    if (*a == '\0') return true;
  }
}

// The same for texts of a length, which may hold any byte.
constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_ignoring_case(a[i], b[i])) return false;
  return true;
}
