#include "tools/program_file.h"

#include <cstring>

#include "platform/bounded_text.h"
#include "platform/platform.h"

namespace {

FixedText<PROGRAM_FILE_LIMIT + 1> program_file;

constexpr size_t EXTENSION_LENGTH = 4;  // ".COM", ".EXE"

bool has_extension(const char* path) {
  for (const char* cursor = path + std::strlen(path); cursor != path;) {
    char c = *--cursor;
    if (c == '.') return true;
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return false;
}

const char* with_extension(const char* path, const char* extension) {
  program_file.assign(path);
  program_file.append(extension);
  return platform::is_program_file(program_file.c_str()) ? program_file.c_str() : nullptr;
}

}  // namespace

const char* find_program_file(const char* path) {
  size_t length = std::strlen(path);
  if (has_extension(path)) {
    if (length > PROGRAM_FILE_LIMIT || !program_file.assign(path)) return nullptr;
    return platform::is_program_file(program_file.c_str()) ? program_file.c_str() : nullptr;
  }
  if (length > PROGRAM_FILE_LIMIT - EXTENSION_LENGTH) return nullptr;
  if (const char* found = with_extension(path, ".COM")) return found;
  return with_extension(path, ".EXE");
}
