// The digest settings of the index unit tests, changed by each test as it needs.
#pragma once

#include <string>

#include "index/digest_settings.h"

namespace test_settings {

struct Settings {
  uint16_t crc_start;
  std::string permutation;  // eight digits
};

// Makes digest_settings() hand out these values, with no expected digest matching anything.
void use(const Settings& settings);

// The expected digests that digest_settings() hands out.
void expect_digests(const std::string& ndx, const std::string& old_digest, const std::string& new_digest);

}  // namespace test_settings
