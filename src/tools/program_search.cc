// Finding a program at start: the current directory first, then the directories of PATH.
#include "platform/bounded_text.h"
#include "platform/platform.h"
#include "tools/child_programs.h"
#include "tools/path_elements.h"

namespace {

FixedText<PATH_CANDIDATE_LENGTH + 1> candidate;

bool ends_in_separator(const char* text, size_t length) {
  return length > 0 && (text[length - 1] == '\\' || text[length - 1] == '/');
}

// Forms element, a backslash unless the element ends in a separator, and the name. False when
// that does not fit the candidate buffer: such an element is skipped, never cut short.
bool form_candidate(const char* element, size_t length, const char* name) {
  candidate.clear();
  if (!candidate.append(element, length)) return false;
  if (!ends_in_separator(element, length) && !candidate.append_char('\\')) return false;
  return candidate.append(name);
}

}  // namespace

const char* locate_on_path(const char* name) {
  if (platform::entry_exists(name)) return name;
  const char* list = platform::get_env("PATH");
  if (list == nullptr) return nullptr;
  PathElements elements(list);
  const char* element;
  size_t length;
  while (elements.next(element, length))
    if (form_candidate(element, length, name) && platform::entry_exists(candidate.c_str()))
      return candidate.c_str();
  return nullptr;
}
