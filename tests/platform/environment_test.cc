/*
 * Checks that a set variable gives its value, an unset one null, and that colons separate path
 * lists.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"

namespace {

TEST(Environment, ValueOrNull) {
  setenv("PLATFORM_TEST_SET", "value", 1);
  unsetenv("PLATFORM_TEST_UNSET");
  EXPECT_STREQ(platform::get_env("PLATFORM_TEST_SET"), "value");
  EXPECT_EQ(platform::get_env("PLATFORM_TEST_UNSET"), nullptr);
  EXPECT_EQ(platform::path_list_separator(), ':');
}

}  // namespace
