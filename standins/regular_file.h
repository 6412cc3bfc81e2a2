// Opening a file by name without ever waiting on it. Under a name that should be a file's there
// may be a FIFO (whose open waits for a writer for ever), a device or a directory; the file is
// opened without blocking and refused unless it is a regular file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace standins {

// A close-on-exec descriptor for reading the regular file at path, or -1 (errno set; EINVAL for
// an entry that is not a regular file).
int open_regular_file(const std::filesystem::path& path) noexcept;

// Every byte of the regular file at path; nothing when it cannot be opened or read.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);

// Copies the regular file from to a new file to (which must not exist), with its permissions and
// modification time; a Failure when either cannot be done, and then to is not left behind.
void copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace standins
