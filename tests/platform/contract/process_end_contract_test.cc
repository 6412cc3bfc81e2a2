// The end of the process as every host provides it, seen from a parent: the contract probe is
// started through the layer itself.
#include <string>

#include "contract_fixture.h"

namespace {

namespace fs = std::filesystem;

using contract::read_file;

platform::ChildOutcome run_probe(std::vector<const char*> words) {
  words.insert(words.begin(), "contract_probe");
  words.push_back(nullptr);
  return platform::run_program(CONTRACT_PROBE, words.data());
}

using ProcessEndContract = contract::ContractTest;

// Through exit_process, and when main returns without it.
TEST_F(ProcessEndContract, HandlersRunLastFirstThenStreamsAreFlushed) {
  for (const auto& [end, code] : {std::pair{"handlers", 3}, {"returns", 4}}) {
    SCOPED_TRACE(end);
    fs::remove("order.txt");
    fs::remove("stream.txt");
    platform::ChildOutcome outcome = run_probe({end, std::to_string(code).c_str()});
    ASSERT_EQ(outcome.kind, platform::ChildOutcome::exited);
    EXPECT_EQ(outcome.code, code);
    EXPECT_EQ(read_file("order.txt"), "second first ");
    EXPECT_EQ(read_file("stream.txt"), "kept in the buffer\r\n");
  }
}

TEST_F(ProcessEndContract, ParentSeesTheLowEightBits) {
  for (const auto& [status, code] : {std::pair{"0", 0}, {"-1", 255}, {"258", 2}}) {
    platform::ChildOutcome outcome = run_probe({"exit", status});
    ASSERT_EQ(outcome.kind, platform::ChildOutcome::exited) << status;
    EXPECT_EQ(outcome.code, code) << status;
  }
}

TEST_F(ProcessEndContract, RoomForThirtyTwoHandlersAndNoMore) {
  platform::ChildOutcome outcome = run_probe({"room"});
  ASSERT_EQ(outcome.kind, platform::ChildOutcome::exited);
  EXPECT_EQ(outcome.code, 0) << "10: fewer than 32 handlers fit; 11: a 33rd was taken";
}

}  // namespace
