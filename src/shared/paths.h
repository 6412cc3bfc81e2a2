// Composing DOS-style paths, and the two questions the run asks of one. Composition works in
// place on a fixed buffer and never fails; a result that does not fit is cut short and shows as
// out.overflowed().
#pragma once

#include "platform/bounded_text.h"

// Composes a path from an optional directory part (path, or else drive then dir) and a file part
// (fullname, or else name and ext). An absent (null) text and an empty one both count as not
// given. Returns out.c_str().
const char* merge_path(TextBuffer& out, const char* drive, const char* path, const char* dir,
                       const char* fullname, const char* name, const char* ext);

// True when the file system has an entry of that name (a directory too).
bool file_exists(const char* path);

// True for a path that depends on the current directory (no root, no drive).
bool is_relative_path(const char* path);
