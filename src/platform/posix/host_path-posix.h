// A host path resolved from a DOS-style path, in fixed storage, for use inside the layer only.
#pragma once

#include <limits.h>

namespace platform {

struct HostPath {
  char text[PATH_MAX];
};

// resolve_path into a HostPath; false when the DOS path names nothing on this host.
bool to_host_path(const char* dos_path, HostPath& host);

// True for an existing regular file, reached through any links, that this process may execute.
bool is_program_host_file(const char* host_path);

}  // namespace platform
