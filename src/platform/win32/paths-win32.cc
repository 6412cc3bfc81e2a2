// Path names on Windows: the file system itself understands DOS-style paths.
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/host_path-win32.h"

namespace platform {

// Paths pass through unchanged: resolve_path copies the string with its terminator, so 259
// characters are the most that fit a HostPath, and a longer path is refused, not cut.
bool resolve_path(const char* dos_path, char* host, size_t capacity) {
  size_t length = std::strlen(dos_path);
  if (length >= capacity) return false;
  std::memcpy(host, dos_path, length + 1);
  return true;
}

bool to_host_path(const char* dos_path, HostPath& host) {
  return resolve_path(dos_path, host.text, sizeof host.text);
}

bool is_absolute_path(const char* dos_path) {
  // An empty path is relative; "C:x" counts as absolute, like "C:\x".
  if (dos_path[0] == '\\' || dos_path[0] == '/') return true;
  char letter = dos_path[0];
  bool is_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return is_letter && dos_path[1] == ':';
}

char path_list_separator() { return ';'; }

}  // namespace platform
