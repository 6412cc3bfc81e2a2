// Quoting by the rules of the Microsoft C runtime: a word without blanks, tabs or double quotes
// goes as it is; any other word goes inside double quotes, where a run of backslashes is doubled
// when a double quote follows it (the word's own or the closing one) and every double quote of
// the word gets a backslash. The first word is read by other rules: quotes only group, and
// backslashes are always literal.
#include "platform/win32/command_line.h"

#include "platform/bounded_text.h"

namespace platform {

namespace {

bool needs_quotes(const char* word) {
  if (*word == '\0') return true;
  for (const char* c = word; *c; ++c) {
    if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '"') return true;
  }
  return false;
}

bool append_backslashes(TextBuffer& out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!out.append_char('\\')) return false;
  }
  return true;
}

bool append_program_name(TextBuffer& out, const char* name) {
  for (const char* c = name; *c; ++c) {
    if (*c == '"') return false;
  }
  if (!needs_quotes(name)) return out.append(name);
  return out.append_char('"') && out.append(name) && out.append_char('"');
}

bool append_argument(TextBuffer& out, const char* word) {
  if (!needs_quotes(word)) return out.append(word);
  if (!out.append_char('"')) return false;
  size_t backslashes = 0;
  for (const char* c = word;; ++c) {
    if (*c == '\\') {
      ++backslashes;
      continue;
    }
    if (*c == '\0') return append_backslashes(out, backslashes * 2) && out.append_char('"');
    size_t escaped = *c == '"' ? backslashes * 2 + 1 : backslashes;
    if (!append_backslashes(out, escaped) || !out.append_char(*c)) return false;
    backslashes = 0;
  }
}

}  // namespace

bool build_command_line(const char* const argv[], char* out, size_t capacity) {
  TextBuffer line(out, capacity);
  if (!argv[0] || !append_program_name(line, argv[0])) return false;
  for (int i = 1; argv[i]; ++i) {
    if (!line.append_char(' ') || !append_argument(line, argv[i])) return false;
  }
  return true;
}

}  // namespace platform
