// The paths of the old and the new archive. Both depend on the user's directory argument or on an
// edition tag, so either may not fit its path buffer; such a path ends the run instead of being
// cut short.
#pragma once

#include "shared/path_buffer.h"

// old_codl_dir, a separator where needed, "CODL" and the old edition tag, a point and the type of
// rd_entry, all upper case. tag is the tag's line as loaded: its line feed is stripped in place.
// Uses scratch_buffer for the base name. Ends the run with "Old archive path too long" when the
// path does not fit.
const char* compose_old_archive_path(PathBuffer& out, char* tag);

// ".\", "CODL" and the new edition tag, a point and the type of wr_entry, all upper case. tag is
// handled as above. Ends the run with "New archive path too long" when the path does not fit.
const char* compose_new_archive_path(PathBuffer& out, char* tag);
