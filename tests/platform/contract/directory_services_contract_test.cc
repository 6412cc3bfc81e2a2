// The lock on the current directory, the entries of a directory by their own names, and flushes
// to the disk, as every host provides them. The lock is seen from other processes: the contract
// probe takes it.
#include <algorithm>
#include <string>
#include <vector>

#include "contract_fixture.h"
#include "platform/directory_entries.h"
#include "platform/disk_flush.h"

namespace {

namespace fs = std::filesystem;

using contract::list_directory;
using contract::read_file;
using contract::write_file;

constexpr int HELD = 0;
constexpr int TAKEN = 1;

int run_probe(std::vector<const char*> words) {
  words.insert(words.begin(), "contract_probe");
  words.push_back(nullptr);
  platform::ChildOutcome outcome = platform::run_program(CONTRACT_PROBE, words.data());
  return outcome.kind == platform::ChildOutcome::exited ? outcome.code : -1;
}

using DirectoryLockContract = contract::ContractTest;

TEST_F(DirectoryLockContract, OneProcessAtATimeHoldsADirectory) {
  // The probe holds the lock while the probe it starts asks for it.
  EXPECT_EQ(run_probe({"lock-then", CONTRACT_PROBE, "lock"}), TAKEN);
  // Another directory is locked apart.
  fs::create_directory("other");
  EXPECT_EQ(run_probe({"lock-then", CONTRACT_PROBE, "lock-in", "other"}), HELD);
  // Both have ended: the lock is free again.
  EXPECT_EQ(run_probe({"lock"}), HELD);
}

TEST_F(DirectoryLockContract, TheLockEndsWithItsProcessHoweverItEnds) {
  EXPECT_EQ(run_probe({"lock-and-vanish"}), 3);
  EXPECT_EQ(run_probe({"lock"}), HELD);
}

using DirectoryEntriesContract = contract::ContractTest;

bool collect(const char* name, void* names) {
  static_cast<std::vector<std::string>*>(names)->push_back(name);
  return true;
}

TEST_F(DirectoryEntriesContract, ListsEveryEntryButTheDotsAndStopsWhenAsked) {
  for (const char* name : {".hidden", "a.txt", "sub/inner.txt"}) write_file(fs::path("d") / name, "");
  std::vector<std::string> names;
  ASSERT_TRUE(platform::list_entries("d", collect, &names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "sub"}));

  int seen = 0;
  ASSERT_TRUE(platform::list_entries("d", [](const char*, void* count) { return ++*static_cast<int*>(count) < 2; }, &seen));
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(platform::list_entries("missing", collect, &names));
}

TEST_F(DirectoryEntriesContract, AVisitorMayRemoveTheEntryItIsGiven) {
  for (int i = 0; i < 20; ++i) write_file(fs::path("d") / ("f" + std::to_string(i)), "");
  ASSERT_TRUE(platform::list_entries("d", [](const char* name, void*) { return platform::remove_entry("d", name); }, nullptr));
  EXPECT_EQ(list_directory("d"), std::vector<std::string>{});
}

TEST_F(DirectoryEntriesContract, RemovesAFileOrAWholeTreeAndNothingBeside) {
  write_file("d/keep.txt", "kept");
  write_file("d/file.txt", "");
  for (const char* name : {"tree/a.txt", "tree/.hidden", "tree/sub/b.txt", "tree/sub/deeper/c.txt"})
    write_file(fs::path("d") / name, "x");
  fs::create_directories("d/tree/empty");
  EXPECT_TRUE(platform::remove_entry("d", "file.txt"));
  EXPECT_TRUE(platform::remove_entry("d", "tree"));
  EXPECT_EQ(list_directory("d"), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(read_file("d/keep.txt"), "kept");
  // An entry that is not there is gone already.
  EXPECT_TRUE(platform::remove_entry("d", "tree"));
}

TEST_F(DirectoryEntriesContract, TakesOnlyAnEntrysOwnName) {
  write_file("d/sub/inner.txt", "");
  write_file("outside.txt", "");
  for (const char* name : {"sub/inner.txt", "..", ".", ""}) EXPECT_FALSE(platform::remove_entry("d", name)) << name;
  EXPECT_EQ(list_directory("d/sub"), std::vector<std::string>{"inner.txt"});
  EXPECT_TRUE(fs::exists("outside.txt"));
}

using DiskFlushContract = contract::ContractTest;

TEST_F(DiskFlushContract, FlushesAFileAndADirectory) {
  write_file("d/file.txt", "content");
  EXPECT_TRUE(platform::flush_to_disk("d\\file.txt"));
  EXPECT_TRUE(platform::flush_to_disk("d"));
  EXPECT_TRUE(platform::flush_to_disk("."));
  EXPECT_EQ(read_file("d/file.txt"), "content");
  EXPECT_FALSE(platform::flush_to_disk("missing.txt"));
}

}  // namespace
