// Name fields of index lines, and how two names compare. All work in place on fixed buffers and
// never fail; a result that does not fit its buffer is cut short and shows as out.overflowed().
#pragma once

#include "platform/bounded_text.h"

// A name field holds the longest DOS file name: eight characters, a point and three, padded with
// blanks. The index files give every name a field of this width.
constexpr int NAME_FIELD_WIDTH = 12;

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
