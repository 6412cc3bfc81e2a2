// Running a child program, and the PATH fallback of the delta applier's run.
#include <cstring>

#include "platform/bounded_text.h"
#include "platform/platform.h"
#include "tools/child_attempt.h"
#include "tools/child_programs.h"
#include "tools/child_words.h"
#include "tools/path_elements.h"

namespace {

// Archive programs take their option text as the first argument.
constexpr int ARCHIVE_OPTION_TEXT = 1;

// Only a path this short is looked for along PATH ("..\MENDO.EXE" has 12 characters).
constexpr size_t FALLBACK_PATH_LIMIT = 12;

// A path buffer: 79 characters and the terminator.
FixedText<80> fallback_candidate;

// The program's file name without its directory part.
const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* cursor = path; *cursor != '\0'; ++cursor)
    if (*cursor == '\\' || *cursor == '/' || *cursor == ':') name = cursor + 1;
  return name;
}

// Forms element, a backslash unless it ends in a separator, and the file name. False for an
// element that is skipped: empty or relative (it would name something in the current directory),
// or too long for the path buffer (cut short, it might name another directory).
bool form_fallback_candidate(const char* element, size_t length, const char* file_name) {
  fallback_candidate.clear();
  if (length == 0 || !fallback_candidate.append(element, length)) return false;
  if (!platform::is_absolute_path(fallback_candidate.c_str())) return false;
  char last = element[length - 1];
  if (last != '\\' && last != '/' && !fallback_candidate.append_char('\\')) return false;
  return fallback_candidate.append(file_name);
}

int16_t run_along_path(const char* path, const char* const argv[], int16_t status) {
  const char* list = platform::get_env("PATH");
  if (list == nullptr) return status;
  const char* file_name = file_name_of(path);
  PathElements elements(list);
  const char* element;
  size_t length;
  while (elements.next(element, length)) {
    if (!form_fallback_candidate(element, length, file_name)) continue;
    ChildAttempt attempt = attempt_child(fallback_candidate.c_str(), argv, NO_OPTION_TEXT);
    if (attempt.result != AttemptResult::not_found) return attempt.status;
    status = attempt.status;
  }
  return status;
}

}  // namespace

int16_t run_child(const char* path, const char* const argv[]) {
  return attempt_child(path, argv, ARCHIVE_OPTION_TEXT).status;
}

int16_t run_child_path(const char* path, const char* const argv[]) {
  ChildAttempt first = attempt_child(path, argv, NO_OPTION_TEXT);
  if (first.result != AttemptResult::not_found || std::strlen(path) > FALLBACK_PATH_LIMIT)
    return first.status;
  return run_along_path(path, argv, first.status);
}
