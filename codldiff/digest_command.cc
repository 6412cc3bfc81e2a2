#include "codldiff/digest_command.h"

#include <cstdio>

#include "index/file_digest.h"
#include "platform/platform.h"

namespace {

void show_digest_usage() { std::fprintf(stderr, "usage: codldiff digest FILE...\n"); }

// The digest of one file, or null when it cannot be opened or read in full.
const char* digest_of(const char* path) {
  platform::Stream* stream = platform::open_stream(path, "rb");
  if (stream == nullptr) return nullptr;
  const char* digest = file_digest(stream);
  platform::close_stream(stream);
  return digest;
}

}  // namespace

// Stops at the first file that cannot be read, so that every printed line belongs to the file in
// the same position on the command line.
int run_digest_command(int count, char* args[]) {
  if (count < 1) {
    show_digest_usage();
    return 2;
  }
  for (int i = 0; i < count; ++i) {
    const char* digest = digest_of(args[i]);
    if (digest == nullptr) {
      std::fflush(stdout);
      std::fprintf(stderr, "codldiff: cannot read %s\n", args[i]);
      return 1;
    }
    std::printf("%s\n", digest);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
