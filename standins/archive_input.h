// An archive read piece by piece: headers are fetched where they lie and member data is skipped,
// so memory stays bounded whatever the archive's size. The same reader works on bytes held in
// memory (tests, fuzzing). Every read outside the input is a Failure, never a short read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace standins {

class ArchiveInput {
 public:
  // The archive file; a Failure when it cannot be opened.
  static ArchiveInput of_file(const std::filesystem::path& file);
  // Bytes held by the caller for as long as the input is used.
  explicit ArchiveInput(std::string_view bytes);
  ~ArchiveInput();
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;

  uint64_t size() const { return size_; }

  // Fails unless count bytes from offset lie inside the input.
  void require(uint64_t offset, uint64_t count) const;
  // The count bytes at offset.
  std::string bytes(uint64_t offset, size_t count);
  uint8_t u8(uint64_t offset);
  uint16_t u16(uint64_t offset);
  uint32_t u32(uint64_t offset);
  uint64_t u64(uint64_t offset);

 private:
  ArchiveInput(int fd, uint64_t size) : fd_(fd), size_(size) {}
  void fill_window(uint64_t offset);

  int fd_ = -1;
  std::string_view memory_;
  uint64_t size_ = 0;
  // The file's bytes from window_start_: many small headers cost one read.
  std::string window_;
  uint64_t window_start_ = 0;
};

}  // namespace standins
