#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::read_file;
using testsupport::write_file;

using Streams = InTempDir;

// A write that failed left the file incomplete: every later write says so, even one whose text
// still fits in the buffer.
TEST_F(Streams, EveryWriteAfterAFailedOneReportsIt) {
  platform::Stream* stream = platform::open_stream("/dev/full", "wb");
  ASSERT_NE(stream, nullptr);
  std::string more_than_the_buffer(5000, 'x');
  EXPECT_FALSE(platform::write_text(stream, more_than_the_buffer.c_str()));
  EXPECT_FALSE(platform::write_text(stream, "x"));
  EXPECT_TRUE(platform::has_error(stream));
  EXPECT_FALSE(platform::close_stream(stream));
}

TEST_F(Streams, WriteErrorShowsAtTheLatestAtClose) {
  platform::Stream* stream = platform::open_stream("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  platform::write_text(stream, "codlings\n");
  EXPECT_FALSE(platform::close_stream(stream));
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
