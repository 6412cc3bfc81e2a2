// The few operations on an open file that the streams need from the host. Each host implements
// them in its own directory (posix/file_handle-posix.cc, win32/file_handle-win32.cc); the
// streams, their buffers and text mode are written once above them (streams.cc).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::host {

// A host file: a descriptor on POSIX, a handle on Windows.
using FileHandle = intptr_t;
constexpr FileHandle no_file = -1;

// Opens the file at a DOS-style path, untranslated, for reading or for writing (created, or
// emptied when it exists). Only a regular file, never a directory, a FIFO or a device, and the
// open never waits; a file opened for writing is never reached through a link; the handle is
// never inherited by a child. no_file when it cannot be opened.
FileHandle open_file(const char* dos_path, bool writing);

// Reads up to count bytes: how many arrived, 0 at the end of the file, -1 on an error.
ptrdiff_t read_file(FileHandle file, void* buffer, size_t count);

// Writes all count bytes; false when any of them could not be written.
bool write_file(FileHandle file, const void* data, size_t count);

// Releases the handle, also when the close reports an error; false then.
bool close_file(FileHandle file);

// Sets the position to a byte offset from the start of the file.
bool seek_file(FileHandle file, long offset);

// The length of the file, without moving the position; -1 when it cannot be determined.
long long file_length(FileHandle file);

}  // namespace platform::host
