#include "platform/disk_flush.h"

#include <windows.h>

#include "platform/win32/host_path-win32.h"

namespace platform {

bool flush_to_disk(const char* path) {
  HostPath host;
  if (!to_host_path(path, host)) return false;
  DWORD attributes = GetFileAttributesA(host.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Windows keeps a directory's entries in its own journal; there is no flush to ask for.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
  // FlushFileBuffers needs a handle open for writing; nothing is written through it.
  HANDLE file = CreateFileA(host.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
}

}  // namespace platform
