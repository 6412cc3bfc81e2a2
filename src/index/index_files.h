#pragma once

#include "index/line_table.h"

// Loads one index file into table and validates it against the expected digest; returns only
// when it is valid.
void read_index_file(const char* file_name, const char* display_name, LineTable& table,
                     const char* expected_digest);

// Reads and validates codlings.ndx, codlings.old and codlings.new, in that order.
void read_index_files();
