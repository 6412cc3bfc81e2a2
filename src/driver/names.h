// Name fields and path composition. All work in place on fixed buffers and never fail; a result
// that does not fit its buffer is cut short and shows as out.overflowed().
#pragma once

#include "platform/bounded_text.h"

// Composes a path from an optional directory part (path, or else drive then dir) and a file part
// (fullname, or else name and ext). An absent (null) text and an empty one both count as not
// given. Returns out.c_str().
const char* merge_path(TextBuffer& out, const char* drive, const char* path, const char* dir,
                       const char* fullname, const char* name, const char* ext);

// Removes one final line feed.
char* strip_newline(char* text);

// Removes all trailing blanks, tabs, line feeds, vertical tabs, form feeds and carriage returns.
char* trim_trailing(char* text);

// Puts the prefix and the 12-character name field of line at column into out, trimmed.
char* cut_name_field(TextBuffer& out, const char* prefix, const char* line, int column);

// 0 when the first n characters agree without regard to case; otherwise the difference of the
// first pair that disagrees, as unsigned bytes.
int compare_names(const char* a, const char* b, int n);

// True when the file system has an entry of that name (a directory too).
bool file_exists(const char* path);

// True for a path that depends on the current directory (no root, no drive).
bool is_relative_path(const char* path);
