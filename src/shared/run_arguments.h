// The directory argument, as given (not copied); the two type arguments live on as rd_entry and
// wr_entry.
#pragma once

extern const char* old_codl_dir;
