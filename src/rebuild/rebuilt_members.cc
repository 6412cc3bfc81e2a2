/*
 * Tests a line's change kind before cutting its name, then turns the index file's own entry into
 * null as well.
 */
#include "rebuild/rebuilt_members.h"

#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "index/index_line.h"

const char* rebuilt_member(TextBuffer& out, const char* line) {
  if (ndx_change(line) != NdxChange::rebuilt) return nullptr;
  const char* member = cut_name_field(out, nullptr, line, NDX_NAME_COLUMN);
  return compare_names(member, NDX_FILE_NAME, NAME_FIELD_WIDTH) == 0 ? nullptr : member;
}
