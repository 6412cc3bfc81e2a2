// The index loader: the input is written as codlings.ndx and loaded in text mode into a zeroed
// table, then compared with the model of its pieces. The first byte chooses whether the expected
// digest is the file's own (the file must be accepted) or a wrong one (it must fail validation).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shared/scratch_buffer.h"
#include "fuzz_seam.h"
#include "index/index_files.h"
#include "platform/platform.h"
#include "reference.h"
#include "support/reference_digest.h"

namespace {

LineTable table;

struct Outcome {
  bool ended = false;
  int status = 0;
  std::string message;
};

Outcome load(const char* expected_digest) {
  Outcome outcome;
  std::memset(&table, 0, sizeof table);
  try {
    read_index_file("codlings.ndx", "CODLINGS.NDX", table, expected_digest);
  } catch (const fuzzing::RunEnded& end) {
    outcome.ended = true;
    outcome.status = end.status;
    outcome.message = scratch_buffer.c_str();
  }
  platform::close_all_streams();
  return outcome;
}

// The table as the pieces must leave it: each slot holds its piece, a terminator and zeros up to
// its end, and the slots behind the last piece are all zero. One comparison of the whole table
// keeps the check cheap; a difference is then looked up slot by slot.
void check_table(const std::vector<std::string>& pieces) {
  static LineTable expected;
  std::memset(&expected, 0, sizeof expected);
  size_t kept = pieces.size() < MAX_INDEX_SLOTS ? pieces.size() : MAX_INDEX_SLOTS;
  for (size_t i = 0; i < kept; ++i) {
    if (pieces[i].size() > INDEX_SLOT_SIZE - 1) fuzzing::finding("model piece longer than 79");
    std::memcpy(expected.slots[i], pieces[i].data(), pieces[i].size());
  }
  if (std::memcmp(table.slots, expected.slots, sizeof table.slots) == 0) return;
  for (int i = 0; i < MAX_INDEX_SLOTS; ++i)
    if (std::memcmp(table.slots[i], expected.slots[i], INDEX_SLOT_SIZE) != 0)
      fuzzing::finding("slot " + std::to_string(i) + " is not its piece followed by zeros");
}

void expect_failure(const Outcome& outcome, const std::string& message) {
  if (!outcome.ended) fuzzing::finding("accepted a file that must fail with " + message);
  if (outcome.status != -1) fuzzing::finding("status " + std::to_string(outcome.status));
  if (outcome.message != message) fuzzing::finding("message '" + outcome.message + "', expected '" + message + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzzing::enter_private_dir();
  bool own_digest = (data[0] & 1) == 0;
  ++data;
  --size;
  fuzzing::write_whole_file("codlings.ndx", data, size);
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string digest = reference::digest(bytes, fuzzing::current_settings.digest_crc_start,
                                         fuzzing::current_settings.digest_permutation);
  if (!own_digest) digest[0] = digest[0] == '0' ? '1' : '0';

  Outcome outcome = load(digest.c_str());
  std::vector<std::string> pieces = model::index_pieces(bytes);
  check_table(pieces);
  if (pieces.size() > MAX_INDEX_SLOTS) {
    expect_failure(outcome, "CODLINGS.NDX has more than 512 lines");
  } else if (!own_digest) {
    expect_failure(outcome, "CODLINGS.NDX failed validation");
  } else if (outcome.ended) {
    fuzzing::finding("refused its own file: " + outcome.message);
  }
  if (pieces.size() <= MAX_INDEX_SLOTS && table.slot_count != static_cast<int>(pieces.size()) + 1)
    fuzzing::finding("slot_count " + std::to_string(table.slot_count) + " for " +
                     std::to_string(pieces.size()) + " pieces");
  if (table.slot_count < 1 || table.slot_count > MAX_INDEX_SLOTS + 1)
    fuzzing::finding("slot_count out of bounds: " + std::to_string(table.slot_count));
  return 0;
}
