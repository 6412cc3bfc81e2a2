// The response file that names every member of the new edition for the pack program.
#include "rebuild/response_file.h"

#include "driver/exit_handlers.h"
#include "driver/fatal_error.h"
#include "driver/fixed_names.h"
#include "driver/names.h"
#include "driver/path_buffer.h"
#include "driver/scratch_buffer.h"
#include "index/line_table.h"
#include "platform/platform.h"

namespace {

constexpr int NDX_NAME_COLUMN = 2;

PathBuffer entry;

// The entry for one line of codlings.ndx, or null when the line lists nothing.
const char* entry_for(const char* line) {
  switch (line[0]) {
    case '*':
    case '+':  // rebuilt or delivered into the starting directory
      return cut_name_field(entry, nullptr, line, NDX_NAME_COLUMN);
    case '-':
    case '|':  // not part of the new edition
      return nullptr;
    default:  // kept from the old edition, in WORK_DIR
      if (line[NDX_NAME_COLUMN] == ' ') return nullptr;
      return merge_path(entry, nullptr, WORK_DIR, nullptr,
                        cut_name_field(scratch_buffer, nullptr, line, NDX_NAME_COLUMN), nullptr,
                        nullptr);
  }
}

[[noreturn]] void fail_to_write() { fatal_error("Can't write file codlgen.rsp"); }

}  // namespace

void write_response_file() {
  platform::Stream* file = open_or_die(RESPONSE_FILE, "w");
  // Registered while the file is open, so that a file damaged by a write error is removed too.
  platform::register_exit_handler(remove_response_file);
  for (int i = 0; i <= ndx_lines.slot_count - 2; ++i) {
    const char* text = entry_for(ndx_lines.slots[i]);
    if (text && !(platform::write_text(file, text) && platform::write_text(file, "\n"))) {
      fail_to_write();
    }
  }
  if (!platform::close_stream(file)) fail_to_write();
}
