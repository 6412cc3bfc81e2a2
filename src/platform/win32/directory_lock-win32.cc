// The lock on the current directory on Windows: a named mutex for the directory's full path. A
// mutex whose owner ended without releasing it is taken over as abandoned, so the lock ends with
// the process however it ends. A child holds no part of it.
#include "platform/directory_lock.h"

#include <windows.h>

#include "platform/ascii_case.h"
#include "platform/bounded_text.h"

namespace platform {
namespace {

constexpr const char* LOCK_NAME_PREFIX = "Local\\codlgen-directory:";

// The prefix and as much of the end of the path as fits a mutex name, in one case (the file
// system ignores case) and without backslashes, which a mutex name may not hold past its prefix.
bool compose_lock_name(TextBuffer& name, const char* full_path) {
  if (!name.assign(LOCK_NAME_PREFIX)) return false;
  size_t length = 0;
  while (full_path[length] != '\0') ++length;
  size_t room = name.capacity() - name.length();
  const char* tail = length > room ? full_path + (length - room) : full_path;
  for (; *tail != '\0'; ++tail) {
    char c = *tail == '\\' ? '/' : ascii_upper(*tail);
    if (!name.append_char(c)) return false;
  }
  return true;
}

}  // namespace

DirectoryLock lock_current_directory() {
  char full_path[MAX_PATH];
  DWORD length = GetFullPathNameA(".", MAX_PATH, full_path, nullptr);
  FixedText<MAX_PATH> name;
  if (length == 0 || length >= MAX_PATH || !compose_lock_name(name, full_path)) return DirectoryLock::unavailable;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) return DirectoryLock::unavailable;
  DWORD waited = WaitForSingleObject(mutex, 0);
  // The handle stays open for the life of the process.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return DirectoryLock::held;
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? DirectoryLock::taken : DirectoryLock::unavailable;
}

}  // namespace platform
