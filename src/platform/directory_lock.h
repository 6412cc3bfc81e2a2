// A lock on the current directory for the life of the process: two runs in one directory can tell
// each other apart, and a run can tell what a dead one left from what a live one is working on.
#pragma once

namespace platform {

enum class DirectoryLock {
  held,         // this process holds it from now until it ends
  taken,        // another process holds it
  unavailable,  // the host cannot lock this directory (or cannot open it to do so)
};

// Locks the current directory without waiting; call it once. The lock ends with the process,
// however the process ends; on POSIX every child started after it holds it too, so that it ends
// only when the last of them has ended.
DirectoryLock lock_current_directory();

}  // namespace platform
