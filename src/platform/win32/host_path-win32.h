// A host path made from a DOS-style path, in fixed storage, for use inside the layer only.
// Windows resolves "\" and "/", drive prefixes and the case of names by itself, so a host path is
// the DOS path as the system composed it.
#pragma once

#include <windows.h>

namespace platform {

struct HostPath {
  char text[MAX_PATH];
};

// resolve_path into a HostPath; false when the path does not fit.
bool to_host_path(const char* dos_path, HostPath& host);

}  // namespace platform
