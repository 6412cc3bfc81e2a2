// Making what was written durable, so that it survives a power loss.
#pragma once

namespace platform {

// Flushes to the disk what the file system holds for the entry at path: a file's data, or a
// directory's entries (the names made, renamed or removed in it). False when the host reports a
// failure; true, without a flush, for an entry that the host or file system cannot flush.
bool flush_to_disk(const char* path);

}  // namespace platform
