// Entries, directories, deletion and renaming through the Win32 file API.
#include <windows.h>

#include "platform/bounded_text.h"
#include "platform/dos_wildcard.h"
#include "platform/platform.h"
#include "platform/win32/host_path-win32.h"

namespace platform {

namespace {

constexpr DWORD NO_ATTRIBUTES = INVALID_FILE_ATTRIBUTES;

// The attributes of the entry itself; a reparse point (a link) is not followed.
DWORD attributes_of(const char* path) {
  HostPath host;
  if (!to_host_path(path, host)) return NO_ATTRIBUTES;
  return GetFileAttributesA(host.text);
}

bool move_file(const char* from, const char* to, DWORD flags) {
  HostPath host_from;
  HostPath host_to;
  if (!to_host_path(from, host_from) || !to_host_path(to, host_to)) return false;
  return MoveFileExA(host_from.text, host_to.text, flags) != 0;
}

// Only ordinary files are deleted: hidden and system files, directories and directory links stay.
bool is_deletable(const WIN32_FIND_DATAA& found) {
  const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (found.dwFileAttributes & kept) == 0;
}

// dir, a separator unless dir already ends in one (or is empty, or a bare drive), and name.
bool join_path(TextBuffer& out, const char* dir, const char* name) {
  out.clear();
  if (!out.append(dir)) return false;
  size_t length = out.length();
  char last = length ? out.c_str()[length - 1] : '\0';
  if (length && last != '\\' && last != '/' && last != ':' && !out.append_char('\\')) return false;
  return out.append(name);
}

}  // namespace

bool entry_exists(const char* path) { return attributes_of(path) != NO_ATTRIBUTES; }

bool is_program_file(const char* path) {
  DWORD attributes = attributes_of(path);
  return attributes != NO_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool make_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && CreateDirectoryA(host.text, nullptr) != 0;
}

bool change_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && SetCurrentDirectoryA(host.text) != 0;
}

bool remove_directory(const char* path) {
  HostPath host;
  return to_host_path(path, host) && RemoveDirectoryA(host.text) != 0;
}

bool delete_file(const char* path) {
  HostPath host;
  return to_host_path(path, host) && DeleteFileA(host.text) != 0;
}

bool rename_no_replace(const char* from, const char* to) { return move_file(from, to, 0); }

bool rename_replace(const char* from, const char* to) {
  return move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Every entry is listed and matched here, by the same rule as on every host, rather than by the
// pattern matching of FindFirstFile, which also matches the short names of the entries.
void delete_matching_files(const char* dir, const char* pattern) {
  FixedText<MAX_PATH> search;
  if (!join_path(search, dir, "*")) return;
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(search.c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    if (!is_deletable(found) || !matches_dos_wildcard(found.cFileName, pattern)) continue;
    FixedText<MAX_PATH> victim;
    // DeleteFile removes a file link itself, never what it leads to.
    if (join_path(victim, dir, found.cFileName)) DeleteFileA(victim.c_str());
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
}

}  // namespace platform
