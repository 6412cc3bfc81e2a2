// The response file that names every member of the new edition for the pack program.
#include "rebuild/response_file.h"

#include "shared/exit_handlers.h"
#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "shared/paths.h"
#include "shared/path_buffer.h"
#include "shared/run_record.h"
#include "shared/scratch_buffer.h"
#include "index/index_line.h"
#include "index/line_table.h"
#include "platform/platform.h"

namespace {

PathBuffer entry;

// The entry for one line of codlings.ndx, or null when the line lists nothing.
const char* entry_for(const char* line) {
  switch (ndx_change(line)) {
    case NdxChange::rebuilt:
    case NdxChange::delivered:
      return cut_name_field(entry, nullptr, line, NDX_NAME_COLUMN);
    case NdxChange::kept:
      return merge_path(entry, nullptr, WORK_DIR, nullptr,
                        cut_name_field(scratch_buffer, nullptr, line, NDX_NAME_COLUMN), nullptr,
                        nullptr);
    case NdxChange::dropped:
    case NdxChange::none:
      break;
  }
  return nullptr;
}

constexpr auto WRITE_FAILED = joined("Can't write file ", RESPONSE_FILE);
[[noreturn]] void fail_to_write() { fatal_error(WRITE_FAILED.text); }

}  // namespace

void write_response_file() {
  // Recorded first, so that a run killed from here on leaves nothing of the file behind.
  if (!record_run_stage(RunStage::response_file)) fail_to_write();
  platform::Stream* file = open_or_die(RESPONSE_FILE, "w");
  // Registered while the file is open, so that a file damaged by a write error is removed too.
  platform::register_exit_handler(remove_response_file);
  for (int i = 0; i <= last_usable_slot(ndx_lines); ++i) {
    const char* text = entry_for(ndx_lines.slots[i]);
    if (text && !(platform::write_text(file, text) && platform::write_text(file, "\n"))) {
      fail_to_write();
    }
  }
  if (!platform::close_stream(file)) fail_to_write();
}
