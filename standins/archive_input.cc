/*
 * Serves bounds-checked little-endian reads from an open file or from the caller's memory; a
 * negative fd_ selects memory. The integer readers rest on bytes(), which checks the range first
 * and, for a file, copies out of one cached window that fill_window reloads on a miss.
 */
#include "archive_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "regular_file.h"

namespace standins {
namespace {

constexpr size_t window_size = 64 * 1024;

}  // namespace

ArchiveInput ArchiveInput::of_file(const std::filesystem::path& file) {
  int fd = open_regular_file(file);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    // No ArchiveInput owns the descriptor yet, so no destructor would close it.
    if (fd >= 0) close(fd);
    fail("cannot open " + file.string());
  }
  return ArchiveInput(fd, static_cast<uint64_t>(status.st_size));
}

ArchiveInput::ArchiveInput(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}

ArchiveInput::~ArchiveInput() {
  if (fd_ >= 0) close(fd_);
}

void ArchiveInput::require(uint64_t offset, uint64_t count) const {
  // Subtracting after the first test avoids a sum that could wrap: with size_ 10, offset 8 and
  // count 3, 3 > 2 fails.
  if (offset > size_ || count > size_ - offset) fail("damaged archive (a header runs past its end)");
}

void ArchiveInput::fill_window(uint64_t offset) {
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(window_size, size_ - offset));
  window_.resize(wanted);
  size_t done = 0;
  while (done < wanted) {
    ssize_t got = pread(fd_, window_.data() + done, wanted - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // pread may give fewer bytes than asked, so the loop continues until the window is full; zero
    // means the file ended before its recorded size.
    if (got <= 0) fail("cannot read the archive");
    done += static_cast<size_t>(got);
  }
  window_start_ = offset;
}

std::string ArchiveInput::bytes(uint64_t offset, size_t count) {
  require(offset, count);
  if (fd_ < 0) return std::string(memory_.substr(static_cast<size_t>(offset), count));
  if (count > window_size) {
    // A long header is read in window-sized steps rather than kept whole in the window.
    std::string out;
    out.reserve(count);
    for (size_t done = 0; done < count;) {
      size_t step = std::min(window_size, count - done);
      out += bytes(offset + done, step);
      done += step;
    }
    return out;
  }
  // A read that straddles the window's end reloads from its own offset: with 65536 bytes held from
  // 0, four bytes at 65534 miss.
  if (offset < window_start_ || offset + count > window_start_ + window_.size()) fill_window(offset);
  return window_.substr(static_cast<size_t>(offset - window_start_), count);
}

uint8_t ArchiveInput::u8(uint64_t offset) { return static_cast<uint8_t>(bytes(offset, 1)[0]); }

uint16_t ArchiveInput::u16(uint64_t offset) {
  std::string b = bytes(offset, 2);
  return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
}

uint32_t ArchiveInput::u32(uint64_t offset) {
  return static_cast<uint32_t>(u16(offset)) | static_cast<uint32_t>(u16(offset + 2)) << 16;
}

uint64_t ArchiveInput::u64(uint64_t offset) {
  return static_cast<uint64_t>(u32(offset)) | static_cast<uint64_t>(u32(offset + 4)) << 32;
}

}  // namespace standins
