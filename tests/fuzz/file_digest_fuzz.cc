// file_digest against the reference digest. Input: two bytes of CRC start value, two bytes that
// choose the permutation, one byte of repeats, then the content, written out that many times so
// that short inputs still reach files past 32 KiB and 64 KiB.
#include <cstdint>
#include <string>

#include "fuzz_seam.h"
#include "index/file_digest.h"
#include "platform/platform.h"
#include "reference.h"
#include "support/reference_digest.h"

namespace {

constexpr size_t HEADER_SIZE = 5;

std::string content_of(const uint8_t* data, size_t size) {
  std::string once(reinterpret_cast<const char*>(data + HEADER_SIZE), size - HEADER_SIZE);
  int repeats = 1 + data[4] % 16;
  std::string content;
  for (int i = 0; i < repeats; ++i) content += once;
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  fuzzing::enter_private_dir();
  fuzzing::current_settings.digest_crc_start = static_cast<uint16_t>(data[0] << 8 | data[1]);
  fuzzing::set_permutation(static_cast<uint32_t>(data[2] << 8 | data[3]));
  std::string content = content_of(data, size);
  fuzzing::write_whole_file("member.dat", reinterpret_cast<const uint8_t*>(content.data()),
                            content.size());

  platform::Stream* stream = platform::open_stream("member.dat", "rb");
  if (stream == nullptr) fuzzing::finding("member.dat does not open");
  const char* digest = file_digest(stream);
  platform::close_stream(stream);

  std::string expected = reference::digest(content, fuzzing::current_settings.digest_crc_start,
                                            fuzzing::current_settings.digest_permutation);
  if (digest == nullptr) fuzzing::finding("no digest for a readable file of " + std::to_string(content.size()));
  if (expected != digest)
    fuzzing::finding("digest " + std::string(digest) + ", expected " + expected + " for " +
                     std::to_string(content.size()) + " bytes");
  return 0;
}
