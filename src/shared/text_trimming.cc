// Trimming the end of a text in place.
#include "shared/text_trimming.h"

#include <cstring>

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

char* strip_newline(char* text) {
  size_t length = std::strlen(text);
  // Looks at the last character only, so "a\n\n" keeps one line feed.
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
  return text;
}

char* trim_trailing(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && is_white_space(text[length - 1])) --length;
  // A text of nothing but white space reaches length 0 and becomes empty.
  text[length] = '\0';
  return text;
}
