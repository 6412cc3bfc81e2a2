// Name fields of index lines, and how two names compare.
#include "shared/name_field.h"

#include <cstddef>

#include "platform/ascii_case.h"
#include "shared/text_trimming.h"

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

unsigned char upper_case_byte(char c) { return static_cast<unsigned char>(ascii_upper(c)); }

// The length of text, counted no further than limit characters.
size_t bounded_length(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

}  // namespace

// The field is never read past its 12th character nor past the line's terminator, so neither the
// digest text behind it nor bytes behind a short line can reach the name.
const char* text_from_column(const char* line, int column) {
  size_t start = static_cast<size_t>(column);
  return bounded_length(line, start) == start ? line + start : nullptr;
}

char* cut_name_field(TextBuffer& out, const char* prefix, const char* line, int column) {
  out.clear();
  if (given(prefix)) out.append(prefix);
  const char* field = text_from_column(line, column);
  if (field != nullptr) out.append(field, bounded_length(field, static_cast<size_t>(NAME_FIELD_WIDTH)));
  return trim_trailing(out.data());
}

int compare_names(const char* a, const char* b, int n) {
  unsigned char from_a = 0;
  unsigned char from_b = 0;
  for (int i = 0; i < n; ++i) {
    from_a = upper_case_byte(a[i]);
    from_b = upper_case_byte(b[i]);
    if (a[i] == '\0' || from_a != from_b) break;
  }
  return from_a - from_b;
}
