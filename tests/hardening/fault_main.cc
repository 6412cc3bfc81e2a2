// codlgen with one injected failure, for tests only: CODLGEN_FAULT=op:nth:errno makes the nth call
// of that platform operation fail with that error number (platform/fault_injection.h). At the very
// end of the process, after codlgen's own exit handlers, it says on the error stream whether the
// planned failure ever happened, by trying the operation once more: a failure with the planned
// error number means the plan was still waiting.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/run_sequence.h"
#include "platform/fault_injection.h"
#include "platform/file_links.h"
#include "platform/platform.h"

namespace {

char planned_op[16];
int planned_error = 0;

bool failed_as_planned(bool failed) { return failed && errno == planned_error; }

// One harmless call of the planned operation; true when it failed with the planned error.
bool probe() {
  errno = 0;
  const char* op = planned_op;
  if (std::strcmp(op, "open") == 0) {
    platform::Stream* stream = platform::open_stream("/dev/null", "rb");
    if (stream) platform::close_stream(stream);
    return failed_as_planned(stream == nullptr);
  }
  if (std::strcmp(op, "read") == 0 || std::strcmp(op, "write") == 0 || std::strcmp(op, "close") == 0) {
    bool reading = std::strcmp(op, "read") == 0;
    platform::Stream* stream = platform::open_stream(reading ? "/dev/zero" : "/dev/null",
                                                     std::strcmp(op, "write") == 0 ? "wb" : "rb");
    if (!stream) return false;
    char byte;
    if (reading) {
      bool failed = platform::read_bytes(stream, &byte, 1) == 0;
      int error = errno;
      platform::close_stream(stream);
      errno = error;
      return failed_as_planned(failed);
    }
    if (std::strcmp(op, "write") == 0) platform::write_text(stream, "x");
    return failed_as_planned(!platform::close_stream(stream));
  }
  if (std::strcmp(op, "rename") == 0)
    return failed_as_planned(!platform::rename_no_replace("codlgen-probe-a", "codlgen-probe-b"));
  if (std::strcmp(op, "link") == 0)
    return failed_as_planned(!platform::link_file("codlgen-probe-a", "codlgen-probe-b"));
  if (std::strcmp(op, "unlink") == 0) return failed_as_planned(!platform::delete_file("codlgen-probe-a"));
  if (std::strcmp(op, "mkdir") == 0) return failed_as_planned(!platform::make_directory("/"));
  if (std::strcmp(op, "rmdir") == 0) return failed_as_planned(!platform::remove_directory("codlgen-probe-a"));
  if (std::strcmp(op, "spawn") == 0) {
    const char* const argv[] = {"true", nullptr};
    return platform::run_program("/bin/true", argv).kind == platform::ChildOutcome::exec_refused;
  }
  return false;
}

void report_whether_reached() {
  std::fprintf(stderr, "[fault-probe] %s\n", probe() ? "not reached" : "reached");
}

void arm_from_environment() {
  const char* plan = std::getenv("CODLGEN_FAULT");
  if (!plan) return;
  int nth = 0;
  if (std::sscanf(plan, "%15[a-z]:%d:%d", planned_op, &nth, &planned_error) != 3 ||
      !platform::testing::fail_call(planned_op, nth, planned_error)) {
    std::fprintf(stderr, "[fault-probe] bad plan %s\n", plan);
    std::exit(99);
  }
  // Registered before codlgen registers anything, so it runs after all of codlgen's handlers.
  std::atexit(report_whether_reached);
}

}  // namespace

int main(int argc, char* argv[]) {
  arm_from_environment();
  run_codlgen(argc, argv);
}
