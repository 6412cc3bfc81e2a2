// Host files on Windows: Win32 file handles, opened untranslated and without inheritance, so no
// child ever holds one of these files open.
#include <windows.h>

#include "platform/file_handle.h"
#include "platform/win32/host_path-win32.h"

namespace platform::host {
namespace {

HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

bool has_attribute(const HostPath& host, DWORD attribute) {
  DWORD attributes = GetFileAttributesA(host.text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

}  // namespace

FileHandle open_file(const char* dos_path, bool writing) {
  HostPath host;
  if (!to_host_path(dos_path, host) || has_attribute(host, FILE_ATTRIBUTE_DIRECTORY)) return no_file;
  // A file is never written through a link: the link could lead the write out of the directory
  // the name is in.
  if (writing && has_attribute(host, FILE_ATTRIBUTE_REPARSE_POINT)) return no_file;
  DWORD access = writing ? GENERIC_WRITE : GENERIC_READ;
  DWORD disposition = writing ? CREATE_ALWAYS : OPEN_EXISTING;
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (writing ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = CreateFileA(host.text, access, sharing, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return no_file;
  return reinterpret_cast<FileHandle>(handle);
}

ptrdiff_t read_file(FileHandle file, void* buffer, size_t count) {
  // ReadFile takes a 32-bit count; a longer request is simply answered in part.
  DWORD asked = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!ReadFile(handle_of(file), buffer, asked, &got, nullptr)) return -1;
  return static_cast<ptrdiff_t>(got);
}

bool write_file(FileHandle file, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle_of(file), bytes, piece, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

bool close_file(FileHandle file) { return CloseHandle(handle_of(file)) != 0; }

bool seek_file(FileHandle file, long offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(handle_of(file), distance, nullptr, FILE_BEGIN) != 0;
}

long long file_length(FileHandle file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(file), &size)) return -1;
  return size.QuadPart;
}

}  // namespace platform::host
