// DOS-style paths on a POSIX host: both separators, a leading one for the root, no drives, and
// component lookup without regard to ASCII case.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/bounded_text.h"
#include "platform/dos_lookup.h"
#include "platform/posix/host_path-posix.h"
#include "platform/posix/system_calls-posix.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The directory that the components resolved so far name ("." before the first of a relative path).
const char* directory_of(const TextBuffer& resolved) {
  return resolved.empty() ? "." : resolved.c_str();
}

bool entry_present(const char* path) {
  struct stat info;
  return sys::lstat(path, &info) == 0;
}

// Copies into found the entry of dir that component names by the lookup rule (dos_lookup.h);
// false when there is none (or dir cannot be read).
bool find_entry(const char* dir, const char* component, FixedText<NAME_MAX + 1>& found) {
  DIR* stream = sys::opendir(dir);
  if (stream == nullptr) return false;
  bool any = false;
  while (const dirent* entry = sys::readdir(stream)) {
    if (better_entry_for(component, entry->d_name, any ? found.c_str() : nullptr))
      any = found.assign(entry->d_name);
  }
  sys::closedir(stream);
  return any;
}

// Appends one component to the resolved path, choosing the spelling that exists on the host.
bool append_component(TextBuffer& resolved, const char* component) {
  size_t base_length = resolved.length();
  bool needs_separator = base_length > 0 && resolved.c_str()[base_length - 1] != '/';
  if (needs_separator && !resolved.append_char('/')) return false;
  if (!resolved.append(component)) return false;

  // The exact spelling is asked of the host first: it needs no read of the directory.
  bool dot_name = strcmp(component, ".") == 0 || strcmp(component, "..") == 0;
  if (dot_name || entry_present(resolved.c_str())) return true;

  // No exact match: look for another spelling in the directory resolved so far.
  resolved.data()[base_length] = '\0';
  FixedText<NAME_MAX + 1> found;
  bool other_spelling = find_entry(directory_of(resolved), component, found);
  if (needs_separator && !resolved.append_char('/')) return false;
  return resolved.append(other_spelling ? found.c_str() : component);
}

}  // namespace

bool resolve_path(const char* dos_path, char* host, size_t capacity) {
  if (capacity == 0 || has_drive_prefix(dos_path)) return false;
  TextBuffer resolved(host, capacity);
  if (is_separator(dos_path[0]) && !resolved.append_char('/')) return false;

  const char* cursor = dos_path;
  while (*cursor != '\0') {
    while (is_separator(*cursor)) ++cursor;
    const char* end = cursor;
    while (*end != '\0' && !is_separator(*end)) ++end;
    if (end == cursor) break;
    FixedText<PATH_MAX> component;
    if (!component.append(cursor, static_cast<size_t>(end - cursor))) return false;
    if (!append_component(resolved, component.c_str())) return false;
    cursor = end;
  }
  // A trailing separator keeps its meaning: the path must name a directory.
  size_t length = resolved.length();
  bool trailing = cursor > dos_path && is_separator(cursor[-1]);
  if (trailing && length > 0 && host[length - 1] != '/' && !resolved.append_char('/')) return false;
  return true;
}

bool to_host_path(const char* dos_path, HostPath& host) {
  return resolve_path(dos_path, host.text, sizeof host.text);
}

bool is_absolute_path(const char* dos_path) {
  return is_separator(dos_path[0]) || has_drive_prefix(dos_path);
}

char path_list_separator() { return ':'; }

}  // namespace platform
