// How a child program starts with the signal dispositions that codlgen was started with, although
// codlgen itself ignores SIGPIPE: an ignored disposition would survive exec.
#pragma once

#include <spawn.h>

namespace platform {

// The attributes for posix_spawn; null when the child needs none.
const posix_spawnattr_t* child_spawn_attributes();

}  // namespace platform
