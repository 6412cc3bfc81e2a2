#include "make_digest.h"

#include "index/file_digest.h"
#include "platform/platform.h"

namespace codldiff {

std::string digest_of_file(const std::filesystem::path& file) {
  // The platform layer resolves each component without regard to case, but takes an exact
  // match first, so an absolute host path names exactly this file.
  std::string path = std::filesystem::absolute(file).string();
  platform::Stream* stream = platform::open_stream(path.c_str(), "rb");
  if (!stream) return "";
  const char* digest = file_digest(stream);
  std::string text = digest ? digest : "";
  platform::close_stream(stream);
  return text;
}

}  // namespace codldiff
