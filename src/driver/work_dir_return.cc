#include "driver/work_dir_return.h"

#include "platform/platform.h"

void return_from_work_dir() {
  if (platform::stdout_on_null()) platform::reopen_stdout("CON");
  platform::change_directory("..");
}
