/*
 * Builds both archive paths through one helper: the base name is put together in scratch_buffer,
 * then merged with the directory and the row's type into the caller's buffer, whose overflow flag
 * is tested afterwards. enter_run must have set old_codl_dir, rd_entry and wr_entry first.
 */
#include "shared/archive_paths.h"

#include "shared/archiver_table.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/paths.h"
#include "shared/text_trimming.h"
#include "shared/run_arguments.h"
#include "shared/scratch_buffer.h"

namespace {

// ARCHIVE_NAME_PREFIX and the tag, in scratch_buffer, which holds far more than a tag slot.
const char* archive_base_name(char* tag) {
  scratch_buffer.assign(ARCHIVE_NAME_PREFIX);
  scratch_buffer.append(strip_newline(tag));
  return scratch_buffer.c_str();
}

const char* compose_archive_path(PathBuffer& out, const char* directory, char* tag,
                                 const ArchiverEntry& entry, const char* too_long_message) {
  merge_path(out, nullptr, directory, nullptr, nullptr, archive_base_name(tag), entry.type);
  if (out.overflowed()) fatal_error(too_long_message);
  return out.c_str();
}

}  // namespace

const char* compose_old_archive_path(PathBuffer& out, char* tag) {
  return compose_archive_path(out, old_codl_dir, tag, *rd_entry, "Old archive path too long");
}

// With the tag line "12B" and the ZIP row the path is ".\CODL12B.ZIP"; recovery accepts a recorded
// archive only with this ".\" start.
const char* compose_new_archive_path(PathBuffer& out, char* tag) {
  return compose_archive_path(out, ".", tag, *wr_entry, "New archive path too long");
}
