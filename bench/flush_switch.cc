// Loaded into codlgen with LD_PRELOAD by the flush benchmark: counts codlgen's fsync calls and the
// time spent in them and, when CODLGEN_BENCH_FLUSH is "skip", returns success without flushing,
// so that a pair of runs shows what the flushes cost. At the end of the process the count and the
// seconds are written into the file named by CODLGEN_BENCH_FLUSH_COUNT. At load it takes itself and its variables out of the environment,
// so that the children codlgen starts run exactly as they would without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char count_file[4096];
bool skip = false;
long calls = 0;
double seconds_in_calls = 0;
int (*host_fsync)(int) = nullptr;

__attribute__((constructor)) void take_out_of_environment() {
  const char* file = std::getenv("CODLGEN_BENCH_FLUSH_COUNT");
  if (file != nullptr && std::strlen(file) < sizeof count_file) std::strcpy(count_file, file);
  const char* mode = std::getenv("CODLGEN_BENCH_FLUSH");
  skip = mode != nullptr && std::strcmp(mode, "skip") == 0;
  host_fsync = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  unsetenv("CODLGEN_BENCH_FLUSH_COUNT");
  unsetenv("CODLGEN_BENCH_FLUSH");
  unsetenv("LD_PRELOAD");
}

__attribute__((destructor)) void write_count() {
  if (count_file[0] == '\0') return;
  int fd = open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char text[64];
  int length = std::snprintf(text, sizeof text, "%ld %.6f\n", calls, seconds_in_calls);
  if (write(fd, text, static_cast<size_t>(length)) != length) std::fprintf(stderr, "flush count not written\n");
  close(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
  ++calls;
  if (skip) return 0;
  timespec before, after;
  clock_gettime(CLOCK_MONOTONIC, &before);
  int result = host_fsync(fd);
  clock_gettime(CLOCK_MONOTONIC, &after);
  seconds_in_calls += static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) * 1e-9;
  return result;
}
