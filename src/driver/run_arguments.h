// The three command-line arguments, as given (not copied).
#pragma once

extern const char* rd_arc;
extern const char* wr_arc;
extern const char* old_codl_dir;
