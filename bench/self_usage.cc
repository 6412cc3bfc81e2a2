// Loaded into codlgen with LD_PRELOAD by the benchmarks: at the end of the process it writes
// codlgen's own CPU time (getrusage RUSAGE_SELF: user and system, children excluded) and its own
// peak resident memory (VmHWM of /proc/self/status, which counts this process image only, unlike
// ru_maxrss, which keeps the high-water mark of the process that called exec) into the file named by
// CODLGEN_BENCH_USAGE_FILE. The loader runs the destructor after codlgen's exit handlers, so
// their work is counted. At load it takes itself and the variable out of the environment, so that
// the children codlgen starts run exactly as they would without it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char usage_file[4096];

__attribute__((constructor)) void take_out_of_environment() {
  const char* file = std::getenv("CODLGEN_BENCH_USAGE_FILE");
  if (file != nullptr && std::strlen(file) < sizeof usage_file) std::strcpy(usage_file, file);
  unsetenv("CODLGEN_BENCH_USAGE_FILE");
  unsetenv("LD_PRELOAD");
}

long peak_resident_kib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

long long microseconds(const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; }

__attribute__((destructor)) void record_usage() {
  if (usage_file[0] == '\0') return;
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  char text[128];
  int length = std::snprintf(text, sizeof text, "%lld %lld %ld\n", microseconds(self.ru_utime),
                             microseconds(self.ru_stime), peak_resident_kib());
  int fd = open(usage_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, text, static_cast<size_t>(length)) != length) {
    // Nothing to be done; the harness finds the record incomplete.
  }
  close(fd);
}

}  // namespace
