// The seam between the fuzz targets and the code under test. The platform's exit hook takes over
// the end of the process: a "fatal" end throws back into the target, which can look at what the
// run left and go on with the next input.
#include "fuzz_seam.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/hooks.h"

namespace fuzzing {
namespace {

[[noreturn]] void end_run(int status) { throw RunEnded{status}; }

// Set before the fuzzer runs its first input.
struct ExitHookSetting {
  ExitHookSetting() { platform::testing::set_exit_hook(end_run); }
} exit_hook_setting;

}  // namespace

DigestSettings current_settings = {0, {0, 1, 2, 3, 4, 5, 6, 7}, "", "", ""};

void set_permutation(uint32_t index) {
  uint8_t unused[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  int left = 8;
  index %= 40320;
  uint32_t radix = 5040;  // 7!
  for (int i = 0; i < 8; ++i) {
    uint32_t pick = index / radix;
    index %= radix;
    current_settings.digest_permutation[i] = unused[pick];
    for (int j = static_cast<int>(pick); j + 1 < left; ++j) unused[j] = unused[j + 1];
    --left;
    if (left > 0) radix /= static_cast<uint32_t>(left);
  }
}

void enter_private_dir() {
  static bool entered = false;
  if (entered) return;
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/codlgen-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) finding("no private directory");
  entered = true;
}

void write_whole_file(const char* name, const uint8_t* data, size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) finding("cannot write the input file");
  size_t done = 0;
  while (done < size) {
    ssize_t written = ::write(fd, data + done, size - done);
    if (written <= 0) finding("cannot write the input file");
    done += static_cast<size_t>(written);
  }
  ::close(fd);
}

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzzing

const DigestSettings& digest_settings() { return fuzzing::current_settings; }
