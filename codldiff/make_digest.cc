#include "make_digest.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "codldiff/mapped_digest.h"
#include "codldiff/regular_files.h"
#include "index/file_digest.h"
#include "platform/platform.h"

namespace codldiff {
namespace {

// Why the file cannot be read in full: the system's reason for the first step that fails.
std::string why_unreadable(const std::string& path) {
  std::string reason;
  int fd = open_for_reading(path, reason);
  if (fd < 0) return reason;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) {
  }
  reason = got < 0 ? std::strerror(errno) : "it yields fewer bytes than its length";
  close(fd);
  return reason;
}

// A regular file's digest through mappings of it; nullopt when it cannot be mapped.
std::optional<std::string> digest_of_regular_file(const std::string& path) {
  std::string unused;
  int fd = open_for_reading(path, unused);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<std::string> digest;
  if (fstat(fd, &status) == 0) digest = mapped_digest(fd, status.st_size);
  close(fd);
  return digest;
}

// Any other file's digest, read in pieces as codlgen reads it.
std::string digest_of_other_file(const std::string& path) {
  platform::Stream* stream = platform::open_stream(path.c_str(), "rb");
  const char* digest = stream ? file_digest(stream) : nullptr;
  std::string text = digest ? digest : "";
  if (stream) platform::close_stream(stream);
  return text;
}

}  // namespace

std::string digest_of_file(const std::filesystem::path& file, std::string& reason) {
  // The platform layer resolves each component without regard to case, but takes an exact
  // match first, so an absolute host path names exactly this file.
  std::error_code error;
  std::string path = std::filesystem::absolute(file, error).string();
  if (error) {
    reason = error.message();
    return "";
  }
  // The exact name must exist: the case-blind lookup would take another spelling instead.
  struct stat exact {};
  if (stat(path.c_str(), &exact) != 0) {
    reason = std::strerror(errno);
    return "";
  }
  std::optional<std::string> mapped;
  if (S_ISREG(exact.st_mode)) mapped = digest_of_regular_file(path);
  std::string text = mapped ? *mapped : digest_of_other_file(path);
  if (text.empty()) reason = why_unreadable(path);
  return text;
}

std::string digest_of_file(const std::filesystem::path& file) {
  std::string reason;
  return digest_of_file(file, reason);
}

}  // namespace codldiff
