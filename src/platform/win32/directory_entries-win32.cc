// Listing a directory, and removing an entry with everything beneath it, through the Win32 file
// API. A link (a reparse point) is removed itself, never entered.
#include "platform/directory_entries.h"

#include <string.h>
#include <windows.h>

#include "platform/bounded_text.h"
#include "platform/win32/host_path-win32.h"

namespace platform {
namespace {

// Listing and removal both take a directory through to_host_path and walk it with FindFirstFileA,
// composing each path in a MAX_PATH buffer. Removal recurses between two functions: remove_path
// deletes one entry, and for a real directory first has remove_contents empty it, which calls
// remove_path for each child. Failure travels up as false, and what was already deleted stays
// deleted.
constexpr int DEEPEST_LEVEL = 32;

bool is_dot_entry(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

bool join(TextBuffer& out, const char* dir, const char* name) {
  out.clear();
  size_t length = strlen(dir);
  char last = length ? dir[length - 1] : '\0';
  // No separator follows a bare drive: "C:" and "x" give "C:x", while "a" and "x" give "a\x".
  bool separator = length && last != '\\' && last != '/' && last != ':';
  return out.append(dir) && (!separator || out.append_char('\\')) && out.append(name);
}

bool remove_path(const char* path, int level);

bool remove_contents(const char* dir, int level) {
  FixedText<MAX_PATH> pattern;
  if (!join(pattern, dir, "*")) return false;
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(pattern.c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool all = true;
  do {
    if (is_dot_entry(found.cFileName)) continue;
    FixedText<MAX_PATH> inner;
    // all comes last in the chain, so after one failure the remaining siblings are still tried.
    all = join(inner, dir, found.cFileName) && remove_path(inner.c_str(), level) && all;
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
  return all;
}

bool remove_path(const char* path, int level) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  // Windows refuses to delete an entry that is marked read-only.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
    SetFileAttributesA(path, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!directory) return DeleteFileA(path) != 0;
  // The entry named by the caller is level 0; a real directory at level 32 fails unopened, which
  // bounds the recursion.
  if (!link && (level == DEEPEST_LEVEL || !remove_contents(path, level + 1))) return false;
  return RemoveDirectoryA(path) != 0;
}

}  // namespace

bool list_entries(const char* dir, bool (*visit)(const char* name, void* context), void* context) {
  HostPath host;
  FixedText<MAX_PATH> pattern;
  if (!to_host_path(dir, host) || !join(pattern, host.text, "*")) return false;
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(pattern.c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return false;
  do {
    // A visitor that returns false ends the listing early, and the result is still true.
    if (!is_dot_entry(found.cFileName) && !visit(found.cFileName, context)) break;
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
  return true;
}

bool remove_entry(const char* dir, const char* name) {
  // The name must be a single component, or the joined path could leave dir.
  if (name[0] == '\0' || is_dot_entry(name) || strpbrk(name, "\\/:") != nullptr) return false;
  HostPath host;
  FixedText<MAX_PATH> path;
  if (!to_host_path(dir, host) || !join(path, host.text, name)) return false;
  return remove_path(path.c_str(), 0);
}

}  // namespace platform
