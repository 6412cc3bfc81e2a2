#include "tools/program_file.h"

#include <cstring>

#include "platform/bounded_text.h"
#include "platform/platform.h"

namespace {

// Its capacity is the limit: a path as given may have 78 characters, a path that gets ".COM" or
// ".EXE" appended 74.
FixedText<PROGRAM_FILE_LIMIT + 1> program_file;

bool has_extension(const char* path) {
  for (const char* cursor = path + std::strlen(path); cursor != path;) {
    char c = *--cursor;
    if (c == '.') return true;
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return false;
}

const char* present_with(const char* path, const char* extension) {
  if (!program_file.assign(path) || !program_file.append(extension)) return nullptr;
  return platform::is_program_file(program_file.c_str()) ? program_file.c_str() : nullptr;
}

}  // namespace

const char* find_program_file(const char* path) {
  if (has_extension(path)) return present_with(path, "");
  if (const char* found = present_with(path, ".COM")) return found;
  return present_with(path, ".EXE");
}
