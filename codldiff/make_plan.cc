/*
 * Joins two editions into one sorted list of entries and decides for each name whether it is
 * changed, added, removed or kept. Names from both sides are merged first, then each is looked up
 * in both editions and, where both have it, the files are compared byte by byte. Descriptions are
 * attached last, as they are matched against the finished entries. The entries point at members of
 * the editions, so both editions must outlive the plan and stay unmodified.
 */
#include "make_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "make_names.h"
#include "regular_files.h"

namespace codldiff {
namespace {

// At least one of the two must be given: with neither, the answer would be added. A file that
// cannot be read makes the pair changed, not kept.
Change change_of(const Member* old_member, const Member* new_member) {
  if (!old_member) return Change::added;
  if (!new_member) return Change::removed;
  return same_content(old_member->path, new_member->path) ? Change::kept : Change::changed;
}

PlanEntry entry_for(const std::string& name, const Edition& old_edition,
                    const Edition& new_edition) {
  const Member* old_member = find_member(old_edition, name);
  const Member* new_member = find_member(new_edition, name);
  // Settled without comparing files. A codlings.ndx in the new edition is passed over, and the old
  // member may be null, which is why this comes before the spelling is chosen.
  if (compare_names_ignoring_case(name, NDX_FILE_NAME) == 0)
    return {std::string(NDX_FILE_NAME), Change::changed, old_member, nullptr, "", false};
  // The name came from one of the editions, so when the new one lacks it the old member is not
  // null.
  const std::string& spelling = new_member ? new_member->name : old_member->name;
  PlanEntry entry{spelling, change_of(old_member, new_member), old_member, new_member, "", false};
  // The lookup ignores case, so the names can differ only in case here: README.TXT that became
  // Readme.txt with the same bytes is changed and respelled.
  if (entry.change == Change::kept && old_member->name != new_member->name) {
    entry.change = Change::changed;
    entry.respelled = true;
  }
  return entry;
}

// Every name of either edition and codlings.ndx, once each, in name order with case ignored.
std::vector<std::string> all_names(const Edition& old_edition, const Edition& new_edition) {
  std::vector<std::string> names{std::string(NDX_FILE_NAME)};
  for (const Member& member : old_edition.members) names.push_back(member.name);
  for (const Member& member : new_edition.members) names.push_back(member.name);
  auto less = [](const std::string& a, const std::string& b) {
    return compare_names_ignoring_case(a, b) < 0;
  };
  auto same = [](const std::string& a, const std::string& b) {
    return compare_names_ignoring_case(a, b) == 0;
  };
  // unique drops only neighbours, so equal names must be sorted together first. Which spelling
  // survives does not matter, since entry_for takes it from the members.
  std::stable_sort(names.begin(), names.end(), less);
  names.erase(std::unique(names.begin(), names.end(), same), names.end());
  return names;
}

void attach_descriptions(Plan& plan, const Descriptions& descriptions, Refusals& refusals) {
  for (const auto& [key, description] : descriptions) {
    auto entry = std::find_if(plan.entries.begin(), plan.entries.end(), [&](const PlanEntry& e) {
      // Both sides are compared in the form description_key gives, not as the edition spells the
      // name.
      return description_key(e.name) == key;
    });
    if (entry == plan.entries.end())
      refusals.add("descriptions: " + key + " is a member of neither edition");
    else
      entry->description = description;
  }
}

}  // namespace

size_t Plan::delivered_count() const {
  return std::count_if(entries.begin(), entries.end(), [](const PlanEntry& entry) {
    return entry.change == Change::changed || entry.change == Change::added;
  });
}

Plan make_plan(const Edition& old_edition, const Edition& new_edition,
               const Descriptions& descriptions, Refusals& refusals, Progress& progress) {
  Plan plan;
  std::vector<std::string> names = all_names(old_edition, new_edition);
  progress.start("comparing", names.size());
  for (const std::string& name : names) {
    plan.entries.push_back(entry_for(name, old_edition, new_edition));
    progress.advance();
  }
  attach_descriptions(plan, descriptions, refusals);
  return plan;
}

namespace {

// Reads up to size bytes, fewer only at the end of the file; -1 on an error.
ssize_t read_full(int fd, char* buffer, size_t size) {
  // A single read may return less than asked before the end of the file. Filling the buffer keeps
  // the blocks of two files aligned, so same_bytes can compare their lengths.
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool same_bytes(int a, int b) {
  // Static buffers keep 128 KB off the stack, but all calls share them, so two comparisons must
  // not run at once.
  static char buffer_a[65536], buffer_b[65536];
  for (;;) {
    ssize_t got_a = read_full(a, buffer_a, sizeof buffer_a);
    ssize_t got_b = read_full(b, buffer_b, sizeof buffer_b);
    // Also covers a failed read of b, as -1 differs from any count. Files of 70000 and 65536 bytes
    // match in the first block, then give 4464 against 0.
    if (got_a < 0 || got_a != got_b) return false;
    if (got_a == 0) return true;
    if (std::memcmp(buffer_a, buffer_b, static_cast<size_t>(got_a)) != 0) return false;
  }
}

}  // namespace

bool same_content(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::string reason;
  int in_a = open_for_reading(a, reason);
  // b is opened only when a could be; in_b then tells whether both are open.
  int in_b = in_a < 0 ? -1 : open_for_reading(b, reason);
  bool same = in_b >= 0 && same_bytes(in_a, in_b);
  if (in_a >= 0) close(in_a);
  if (in_b >= 0) close(in_b);
  return same;
}

}  // namespace codldiff
