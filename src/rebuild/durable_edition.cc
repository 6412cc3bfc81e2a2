#include "rebuild/durable_edition.h"

#include "shared/path_buffer.h"
#include "index/line_table.h"
#include "platform/disk_flush.h"
#include "platform/platform.h"
#include "rebuild/rebuilt_members.h"

namespace {

PathBuffer member;

}  // namespace

bool flush_new_edition(const char* new_archive) {
  // The pack program's status alone says whether it made the archive; one that says so and made
  // none leaves nothing to flush.
  if (platform::entry_exists(new_archive) && !platform::flush_to_disk(new_archive)) return false;
  for (int i = 0; i <= last_usable_slot(ndx_lines); ++i) {
    const char* name = rebuilt_member(member, ndx_lines.slots[i]);
    if (name != nullptr && !platform::flush_to_disk(name)) return false;
  }
  return platform::flush_to_disk(".");
}
