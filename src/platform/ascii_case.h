// ASCII case: DOS names match without regard to the case of the 26 ASCII letters, and of no other
// byte, whatever the host's locale says. Every comparison of names that ignores case uses these.
#pragma once

// The upper-case form of an ASCII letter; every other byte unchanged.
constexpr char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool same_ignoring_case(char a, char b) { return ascii_upper(a) == ascii_upper(b); }

// Upper-cases the ASCII letters of a terminated text in place.
inline void upper_case_in_place(char* text) {
  for (; *text != '\0'; ++text) *text = ascii_upper(*text);
}
