#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "forked.h"
#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::read_file;
using testsupport::write_file;

using Streams = InTempDir;

// A file that may not grow (RLIMIT_FSIZE 0, SIGXFSZ ignored) fails every write as a full disk
// does. Set in a forked child only.
void forbid_file_growth() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_FSIZE, &none);
  signal(SIGXFSZ, SIG_IGN);
}

// A write that failed left the file incomplete: every later write says so, even one whose text
// still fits in the buffer.
TEST_F(Streams, EveryWriteAfterAFailedOneReportsIt) {
  auto result = platformtest::run_forked([] {
    forbid_file_growth();
    platform::Stream* stream = platform::open_stream("full.bin", "wb");
    if (stream == nullptr) return 10;
    std::string more_than_the_buffer(5000, 'x');
    if (platform::write_text(stream, more_than_the_buffer.c_str())) return 11;
    if (platform::write_text(stream, "x")) return 12;
    if (!platform::has_error(stream)) return 13;
    return platform::close_stream(stream) ? 14 : 0;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

TEST_F(Streams, WriteErrorShowsAtTheLatestAtClose) {
  auto result = platformtest::run_forked([] {
    forbid_file_growth();
    platform::Stream* stream = platform::open_stream("full.txt", "w");
    if (stream == nullptr) return 10;
    platform::write_text(stream, "codlings\n");
    return platform::close_stream(stream) ? 11 : 0;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

// Only a regular file is opened, and the open never waits: a FIFO's open would wait for its other
// end, for ever, and a device could be read without end (or take the response file).
TEST_F(Streams, OnlyARegularFileIsOpenedAndTheOpenNeverWaits) {
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  for (const char* name : {"fifo", "/dev/null", "/dev/zero"})
    for (const char* mode : {"r", "rb", "w", "wb"})
      EXPECT_EQ(platform::open_stream(name, mode), nullptr) << name << " " << mode;
  EXPECT_EQ(platform::close_all_streams(), 0);
}

// The contract tests hold the rest of what opening refuses; a drive prefix names nothing here.
TEST_F(Streams, DrivePrefixNamesNoFile) {
  write_file("file.txt", "");
  EXPECT_EQ(platform::open_stream("C:file.txt", "r"), nullptr);
  EXPECT_NE(platform::open_stream("file.txt", "r"), nullptr);
  EXPECT_EQ(platform::close_all_streams(), 1);
}

// The descriptors this process has open, from /proc.
std::set<int> open_descriptors() {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    fds.insert(std::stoi(entry.path().filename()));
  return fds;
}

TEST_F(Streams, EveryStreamIsCloseOnExecAndCloseAllSparesTheStandardOnes) {
  write_file("a.txt", "");
  std::set<int> before = open_descriptors();
  platform::Stream* streams[] = {platform::open_stream("a.txt", "r"),
                                 platform::open_stream("b.txt", "w")};
  for (platform::Stream* stream : streams) ASSERT_NE(stream, nullptr);
  std::set<int> added;
  for (int fd : open_descriptors())
    if (!before.count(fd)) added.insert(fd);
  for (int fd : added) EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;

  EXPECT_EQ(platform::close_all_streams(), 2);
  for (int fd : {0, 1, 2}) EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
  for (int fd : added) EXPECT_EQ(fcntl(fd, F_GETFD), -1) << fd;
  EXPECT_EQ(platform::close_all_streams(), 0);
}

TEST_F(Streams, FileIsNeverOpenedOnAStandardDescriptor) {
  write_file("a.txt", "");
  int saved = dup(0);
  close(0);
  platform::Stream* stream = platform::open_stream("a.txt", "r");
  bool standard_descriptor_taken = fcntl(0, F_GETFD) != -1;
  dup2(saved, 0);
  close(saved);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(standard_descriptor_taken);
  platform::close_stream(stream);
}

}  // namespace
