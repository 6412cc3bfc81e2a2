// Validation of every old member (in WORK_DIR) and every new member (in the starting directory)
// against the digest that its index line records.
#include "index/validate_members.h"

#include <cstring>

#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "shared/path_buffer.h"
#include "index/file_digest.h"
#include "index/index_line.h"
#include "index/line_table.h"
#include "platform/interrupts.h"
#include "platform/platform.h"

namespace {

struct ValidationPass {
  const LineTable& table;
  const char* prefix;  // where the members lie, seen from the starting directory
  const char* passed_format;
  const char* failed_format;
};

PathBuffer member_path;
// Kept out of scratch_buffer: file_digest reads the member into it.
PathBuffer display_name;

void validate_member(const ValidationPass& pass, const char* line) {
  platform::interrupt_point();
  cut_name_field(member_path, pass.prefix, line, MEMBER_NAME_COLUMN);
  cut_name_field(display_name, nullptr, line, MEMBER_NAME_COLUMN);
  platform::Stream* member = open_or_die(member_path.c_str(), "rb");
  const char* digest = file_digest(member);
  platform::close_stream(member);
  if (!recorded_digest_matches(line, digest)) fatal_error_with(pass.failed_format, display_name.c_str());
  platform::print_out(pass.passed_format, display_name.c_str());
}

void run_pass(const ValidationPass& pass) {
  for (int k = FIRST_MEMBER_SLOT; k <= last_usable_slot(pass.table); ++k)
    validate_member(pass, pass.table.slots[k]);
}

}  // namespace

// The recorded digest ends where the line's text ends, so a short one never matches, and a line
// that ends before the digest column records none.
bool recorded_digest_matches(const char* line, const char* digest) {
  const char* recorded = text_from_column(line, MEMBER_DIGEST_COLUMN);
  return digest != nullptr && recorded != nullptr &&
         std::strncmp(digest, recorded, DIGEST_LENGTH) == 0;
}

void validate_members() {
  run_pass({old_lines, WORK_DIR_PREFIX, "Old: %-13s validated\n", "Old: %-13s failed validation"});
  run_pass({new_lines, nullptr, "New: %-13s validated\n", "New: %-13s failed validation"});
}
