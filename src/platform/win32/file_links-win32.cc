#include "platform/file_links.h"

#include <windows.h>

#include "platform/win32/host_path-win32.h"

namespace platform {

bool link_file(const char* existing, const char* new_name) {
  HostPath host_existing, host_new;
  if (!to_host_path(existing, host_existing) || !to_host_path(new_name, host_new)) return false;
  return CreateHardLinkA(host_new.text, host_existing.text, nullptr) != 0;
}

bool copy_file(const char* from, const char* to) {
  HostPath host_from, host_to;
  if (!to_host_path(from, host_from) || !to_host_path(to, host_to)) return false;
  // Fails when the target exists; a copy that failed part way is deleted by CopyFile itself.
  return CopyFileA(host_from.text, host_to.text, TRUE) != 0;
}

}  // namespace platform
