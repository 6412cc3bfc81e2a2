// Name fields and path composition. All work in place on fixed buffers and never fail; a result
// that does not fit its buffer is cut short and shows as out.overflowed().
#pragma once

#include "platform/bounded_text.h"

// A name field holds the longest DOS file name: eight characters, a point and three, padded with
// blanks. The index files give every name a field of this width.
constexpr int NAME_FIELD_WIDTH = 12;

// Composes a path from an optional directory part (path, or else drive then dir) and a file part
// (fullname, or else name and ext). An absent (null) text and an empty one both count as not
// given. Returns out.c_str().
const char* merge_path(TextBuffer& out, const char* drive, const char* path, const char* dir,
                       const char* fullname, const char* name, const char* ext);

// Removes one final line feed.
char* strip_newline(char* text);

// Removes all trailing blanks, tabs, line feeds, vertical tabs, form feeds and carriage returns.
char* trim_trailing(char* text);

// The text of line from column on, or null when the line ends before column. Reads nothing past
// the line's terminator, so bytes behind a short line never count as its content.
const char* text_from_column(const char* line, int column);

// Puts the prefix and the name field of line at column into out, trimmed. The field ends at
// NAME_FIELD_WIDTH characters or at the line's terminator, whichever comes first; a line that ends
// before column gives an empty field.
char* cut_name_field(TextBuffer& out, const char* prefix, const char* line, int column);

// 0 when the first n characters agree without regard to case; otherwise the difference of the
// first pair that disagrees, as unsigned bytes.
int compare_names(const char* a, const char* b, int n);

// True when the file system has an entry of that name (a directory too).
bool file_exists(const char* path);

// True for a path that depends on the current directory (no root, no drive).
bool is_relative_path(const char* path);
