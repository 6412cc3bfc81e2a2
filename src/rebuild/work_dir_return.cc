#include "rebuild/work_dir_return.h"

#include "shared/fixed_names.h"
#include "platform/platform.h"

namespace {

// An interrupt may be acted on while WORK_DIR is current, so the way back must be known.
bool in_work_dir = false;

}  // namespace

bool enter_work_dir() {
  in_work_dir = platform::change_directory(WORK_DIR);
  return in_work_dir;
}

bool leave_work_dir() {
  if (platform::change_directory("..")) in_work_dir = false;
  return !in_work_dir;
}

bool inside_work_dir() { return in_work_dir; }

void return_from_work_dir() {
  if (platform::stdout_on_null()) platform::reopen_stdout("CON");
  leave_work_dir();
}
