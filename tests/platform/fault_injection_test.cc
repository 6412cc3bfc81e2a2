#include "platform/fault_injection.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platformtest::InTempDir;
using testsupport::write_file;

class FaultInjection : public InTempDir {
 protected:
  void SetUp() override { write_file("file.txt", "line\n"); }
  void TearDown() override { platform::testing::reset(); }
};

// One use of an operation through the layer; true when it succeeded.
bool open_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "r");
  return stream != nullptr && platform::close_stream(stream);
}
bool read_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "rb");
  char buffer[16];
  bool read = stream != nullptr && platform::read_line(stream, buffer, sizeof buffer) > 0;
  if (stream != nullptr) platform::close_stream(stream);
  return read;
}
bool write_once() {
  platform::Stream* stream = platform::open_stream("out.txt", "w");
  return stream != nullptr && platform::write_text(stream, "x\n") && platform::close_stream(stream);
}
bool close_once() {
  platform::Stream* stream = platform::open_stream("file.txt", "r");
  return stream != nullptr && platform::close_stream(stream);
}
bool rename_once() {
  write_file("from.txt", "");
  return platform::rename_replace("from.txt", "to.txt");
}
bool unlink_once() {
  write_file("doomed.txt", "");
  return platform::delete_file("doomed.txt");
}
bool mkdir_once() {
  bool made = platform::make_directory("made");
  fs::remove("made");
  return made;
}
bool rmdir_once() {
  fs::create_directory("gone");
  return platform::remove_directory("gone");
}
bool spawn_once() {
  const char* argv[] = {"probe", "exit", "0", nullptr};
  return platform::run_program(PLATFORM_PROBE, argv).kind == platform::ChildOutcome::exited;
}

TEST_F(FaultInjection, OnlyTheNthCallOfTheOperationFails) {
  struct Case {
    const char* op;
    std::function<bool()> use;
  } cases[] = {
      {"open", open_once},   {"read", read_once},     {"write", write_once},
      {"close", close_once}, {"rename", rename_once}, {"unlink", unlink_once},
      {"mkdir", mkdir_once}, {"rmdir", rmdir_once},   {"spawn", spawn_once},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::testing::fail_call(c.op, 2, EIO)) << c.op;
    EXPECT_TRUE(c.use()) << c.op << ": first call";
    EXPECT_FALSE(c.use()) << c.op << ": second call";
    EXPECT_TRUE(c.use()) << c.op << ": third call";
    platform::testing::reset();
  }
}

TEST_F(FaultInjection, FailureCarriesTheGivenError) {
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EMFILE));
  errno = 0;
  EXPECT_EQ(platform::open_stream("file.txt", "r"), nullptr);
  EXPECT_EQ(errno, EMFILE);
}

TEST_F(FaultInjection, ResetAndBadRequests) {
  ASSERT_TRUE(platform::testing::fail_call("open", 1, EIO));
  platform::testing::reset();
  EXPECT_TRUE(open_once());
  EXPECT_FALSE(platform::testing::fail_call("fsync", 1, EIO));
  EXPECT_FALSE(platform::testing::fail_call("open", 0, EIO));
  EXPECT_TRUE(open_once());
}

}  // namespace
