// digest_settings() for the index unit tests: the values the current test chose.
#include "test_settings.h"

namespace {

DigestSettings current{0, {0, 1, 2, 3, 4, 5, 6, 7}, "--------", "--------", "--------"};
// Owns the text that the pointers in current refer to, so it has to live as long as current does.
std::string expected[3] = {"--------", "--------", "--------"};

}  // namespace

const DigestSettings& digest_settings() { return current; }

namespace test_settings {

void use(const Settings& settings) {
  current.digest_crc_start = settings.crc_start;
  // Turns a digit character into its value: '6' becomes 6.
  for (int i = 0; i < 8; ++i) current.digest_permutation[i] = static_cast<uint8_t>(settings.permutation[i] - '0');
  expect_digests("--------", "--------", "--------");
}

void expect_digests(const std::string& ndx, const std::string& old_digest, const std::string& new_digest) {
  expected[0] = ndx;
  expected[1] = old_digest;
  expected[2] = new_digest;
  // Taken afresh after the assignments, since assigning to a string may move its text and leave an
  // earlier pointer dangling.
  current.expected_ndx_digest = expected[0].c_str();
  current.expected_old_digest = expected[1].c_str();
  current.expected_new_digest = expected[2].c_str();
}

}  // namespace test_settings
