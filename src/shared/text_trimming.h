// Trimming the end of a text in place: index lines keep their line feed, and name fields their
// padding, until a caller takes them off.
#pragma once

// Removes one final line feed.
char* strip_newline(char* text);

// Removes all trailing blanks, tabs, line feeds, vertical tabs, form feeds and carriage returns.
char* trim_trailing(char* text);
