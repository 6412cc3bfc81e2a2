// The digest of a file through mappings of it, a window at a time: the CRC runs over the file's
// pages where they lie, with no copy into a buffer and one request per window, where reading the
// file costs a copy and a request per piece. It gives the same text as codlgen's file_digest.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "index/file_digest.h"

namespace codldiff {

// The digest of the first length bytes of the file open on fd. Empty when the file ends before
// them (it shrank while it was mapped); nullopt when it cannot be mapped, so that it is read
// instead.
std::optional<std::string> mapped_digest(int fd, long long length);

// Adds the size bytes of a mapped window to the sum. False when the file ends inside the window:
// the first page past its end raises SIGBUS, which is caught while the window is read.
bool add_mapped_window(DigestSum& sum, const void* window, size_t size);

}  // namespace codldiff
