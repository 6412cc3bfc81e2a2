// The files codldiff reads by name (members, the descriptions file, a digest list): opened
// without ever waiting on what the name holds (a FIFO holds an open until some writer comes, a
// device may be read without end), and read only when they are regular files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace codldiff {

// A close-on-exec descriptor for reading path; -1 when it cannot be opened or is no regular file,
// with why in reason: the system's words ("No such file or directory", "Is a directory"), or
// "not a regular file".
int open_for_reading(const std::filesystem::path& path, std::string& reason);

// Every byte of the file; nothing, with why in reason, when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string& reason);

}  // namespace codldiff
