// The end of the process and the environment.
#include <stdlib.h>

#include "platform/platform.h"

namespace platform {

// The C runtime runs these last registered first and guarantees room for at least 32; the
// streams of this layer are closed after all of them (see streams.cc).
int register_exit_handler(void (*handler)()) { return atexit(handler); }

void exit_process(int status) { exit(status); }

const char* get_env(const char* name) { return getenv(name); }

}  // namespace platform
