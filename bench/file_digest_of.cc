// codlgen's digest of one file, read as codlgen reads a member (through the stream layer, in pieces
// of the 32 KiB scratch buffer), printed as eight characters: the digest path of codlgen as a
// program of its own, to set beside cat and codldiff digest.
//
//   file_digest_of FILE
#include <cstdio>

#include "index/file_digest.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: file_digest_of FILE\n", stderr);
    return 2;
  }
  platform::Stream* stream = platform::open_stream(argv[1], "rb");
  const char* digest = stream ? file_digest(stream) : nullptr;
  if (digest == nullptr) {
    std::fprintf(stderr, "file_digest_of: cannot read %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", digest);
  platform::close_stream(stream);
  return 0;
}
