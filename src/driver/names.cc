// Name fields and path composition.
#include "driver/names.h"

#include <cstring>

#include "platform/ascii_case.h"
#include "platform/platform.h"

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

unsigned char upper_case_byte(char c) { return static_cast<unsigned char>(ascii_upper(c)); }

// The length of text, counted no further than limit characters.
size_t bounded_length(const char* text, size_t limit) {
  size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Once one part did not fit, the later ones are left out too, so that an overflowed path never
// looks like a shorter, valid one.
void append_part(TextBuffer& out, const char* part) {
  if (!out.overflowed()) out.append(part);
}

void append_directory_part(TextBuffer& out, const char* drive, const char* path, const char* dir) {
  if (given(path)) {
    append_part(out, path);
  } else {
    if (given(drive)) append_part(out, drive);
    if (given(dir)) append_part(out, dir);
  }
  for (char* c = out.data(); *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
  // An empty directory part gets no separator: the file part alone stays relative.
  size_t length = out.length();
  if (length > 0 && out.c_str()[length - 1] != '\\' && out.c_str()[length - 1] != ':')
    append_part(out, "\\");
}

void append_name_and_ext(TextBuffer& out, const char* name, const char* ext) {
  append_part(out, name);
  if (!given(ext)) return;
  if (ext[0] != '.') append_part(out, ".");
  append_part(out, ext);
}

}  // namespace

const char* merge_path(TextBuffer& out, const char* drive, const char* path, const char* dir,
                       const char* fullname, const char* name, const char* ext) {
  out.clear();
  append_directory_part(out, drive, path, dir);
  if (given(fullname)) {
    append_part(out, fullname);
  } else if (given(name)) {
    append_name_and_ext(out, name, ext);
  } else {
    return out.c_str();  // the directory part alone keeps the case it was given in
  }
  upper_case_in_place(out.data());
  return out.c_str();
}

char* strip_newline(char* text) {
  size_t length = std::strlen(text);
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
  return text;
}

char* trim_trailing(char* text) {
  size_t length = std::strlen(text);
  while (length > 0 && is_white_space(text[length - 1])) --length;
  text[length] = '\0';
  return text;
}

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

bool file_exists(const char* path) { return platform::entry_exists(path); }

bool is_relative_path(const char* path) { return !platform::is_absolute_path(path); }
