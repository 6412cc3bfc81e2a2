// codldiff's digest through mappings of the file: the same text as the reference on both sides of
// every window boundary, and a file that shrinks under its mapping is a short file, not a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "codldiff/mapped_digest.h"
#include "support/files.h"
#include "support/reference_digest.h"
#include "support/temp_dir.h"

namespace {

constexpr size_t mib = 1 << 20;

std::string reference_digest(const std::string& content) {
  return reference::digest(content, static_cast<uint16_t>(std::strtoul(BUILT_CRC_START, nullptr, 0)),
                           BUILT_PERMUTATION);
}

std::string patterned_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 11)) & 0xFF);
  return bytes;
}

class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(MappedDigest, EqualsTheReferenceOnBothSidesOfEveryWindow) {
  testsupport::TempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, 2 * mib - 1, 2 * mib, 2 * mib + 1, 4 * mib + 4097}) {
    SCOPED_TRACE(size);
    std::string content = patterned_bytes(size);
    testsupport::write_file(dir / "file", content);
    OpenFile file(dir / "file");
    ASSERT_GE(file.fd(), 0);
    EXPECT_EQ(codldiff::mapped_digest(file.fd(), static_cast<long long>(size)), reference_digest(content));
  }
}

TEST(MappedDigest, AFileShorterThanItsLengthHasNoDigest) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "file", patterned_bytes(3 * mib));
  OpenFile file(dir / "file");
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(codldiff::mapped_digest(file.fd(), 5 * mib), "");
}

// The pages behind the file's new end raise SIGBUS when they are read: the window fails, the
// process goes on, and SIGBUS is handled as before afterwards.
TEST(MappedDigest, AFileThatShrinksUnderItsMappingFailsWithoutACrash) {
  testsupport::TempDir dir;
  const size_t size = 3 * static_cast<size_t>(sysconf(_SC_PAGESIZE));
  testsupport::write_file(dir / "file", patterned_bytes(size));
  OpenFile file(dir / "file");
  ASSERT_GE(file.fd(), 0);
  void* window = mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0);
  ASSERT_NE(window, MAP_FAILED);
  struct sigaction before {};
  sigaction(SIGBUS, nullptr, &before);

  ASSERT_EQ(ftruncate(file.fd(), 1), 0);
  DigestSum sum = digest_begin();
  EXPECT_FALSE(codldiff::add_mapped_window(sum, window, size));

  struct sigaction after {};
  sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  munmap(window, size);
}

}  // namespace
