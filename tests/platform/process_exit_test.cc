/*
 * Checks how a process ends by letting forked children end themselves and then looking at what
 * they leave: the exit code the parent collects and the files in the temporary directory. The exit
 * handlers log to order.txt, which the parent reads once the child is gone. The environment test
 * runs in the test process itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "forked.h"
#include "in_temp_dir.h"
#include "platform/platform.h"
#include "support/files.h"

namespace {

using platformtest::InTempDir;
using platformtest::run_forked;
using testsupport::read_file;

// Each handler appends its name to "order.txt", and what it finds of the still-open stream.
void note(const char* name) {
  struct stat info;
  // The text waits in the stream's buffer until the flush, so a size above zero means that the
  // flush came before this handler.
  bool stream_written = stat("stream.txt", &info) == 0 && info.st_size > 0;
  if (FILE* order = std::fopen("order.txt", "a")) {
    std::fprintf(order, "%s%s ", name, stream_written ? "(written)" : "");
    std::fclose(order);
  }
}
void first_handler() { note("first"); }
void second_handler() { note("second"); }

using ProcessExit = InTempDir;

TEST_F(ProcessExit, HandlersRunLastFirstThenStreamsAreFlushed) {
  auto result = run_forked([] {
    platform::Stream* stream = platform::open_stream("stream.txt", "w");
    if (stream == nullptr || !platform::write_text(stream, "kept in the buffer\n")) return 10;
    if (platform::register_exit_handler(first_handler) != 0) return 11;
    if (platform::register_exit_handler(second_handler) != 0) return 12;
    platform::exit_process(3);
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 3);
  EXPECT_EQ(read_file("order.txt"), "second first ");
  // The stream is in text mode, so the "\n" written above is stored as "\r\n".
  EXPECT_EQ(read_file("stream.txt"), "kept in the buffer\r\n");
}

TEST_F(ProcessExit, ParentSeesTheLowEightBits) {
  // Only status & 0xFF reaches the parent: -1 gives 255, and 258 gives 258 - 256 = 2.
  for (const auto& [status, code] : {std::pair{0, 0}, {-1, 255}, {258, 2}}) {
    // Without "-> int" the lambda, having no return statement, would be deduced as void and not
    // fit run_forked's parameter.
    auto result = run_forked([status = status]() -> int { platform::exit_process(status); });
    ASSERT_TRUE(result.exited) << status;
    EXPECT_EQ(result.code, code) << status;
  }
}

TEST_F(ProcessExit, RoomForThirtyTwoHandlers) {
  // Registering in a child keeps the 32 entries out of the test process.
  auto result = run_forked([] {
    for (int i = 0; i < 32; ++i) {
      if (platform::register_exit_handler(first_handler) != 0) return 10;
    }
    return 0;
  });
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.code, 0);
}

TEST(Environment, ValueOrNull) {
  setenv("PLATFORM_TEST_SET", "value", 1);
  unsetenv("PLATFORM_TEST_UNSET");
  EXPECT_STREQ(platform::get_env("PLATFORM_TEST_SET"), "value");
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_UNSET"), nullptr);
  EXPECT_EQ(platform::path_list_separator(), ':');
}

}  // namespace
