/*
 * Reads an edition directory into a sorted list of members and records each file's identity, size
 * and modification time, so that a later call can tell whether a file changed in the meantime.
 * Unsuitable entries are refused and left out while reading goes on, so the list is complete only
 * if no refusal was added.
 */
#include "make_edition.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "make_names.h"
#include "shared/dos_names.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

// As lstat does not follow links, a symbolic link put in a file's place later shows up as a
// different inode. On failure errno is still lstat's, and check_entry prints it.
std::optional<FileState> state_of(const fs::path& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return std::nullopt;
  return FileState{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

bool same_state(const FileState& a, const FileState& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// Name order with case ignored; names that differ only in case in byte order, so that every
// run lists (and refuses) in the same order.
bool name_less(const std::string& a, const std::string& b) {
  // "README" and "readme" tie here, so the byte order decides and puts "README" first.
  int order = compare_names_ignoring_case(a, b);
  return order != 0 ? order < 0 : a < b;
}

void check_entry(const fs::directory_entry& entry, const std::string& label, Refusals& refusals,
                 std::vector<Member>& members) {
  std::error_code error;
  std::string name = entry.path().filename().string();
  // Does not follow links, so even a link to a regular file is refused. An entry whose status
  // cannot be read is neither kind of file and ends in the same refusal.
  fs::file_status status = entry.symlink_status(error);
  if (fs::is_directory(status)) {
    refusals.add(label + ": " + name + " is a directory; an edition holds files only");
  } else if (!fs::is_regular_file(status)) {
    refusals.add(label + ": " + name + " is not a regular file");
  } else if (!is_plain_dos_name(name)) {
    refusals.add(label + ": " + name + " is not a plain 8.3 file name");
  } else if (std::optional<FileState> state = state_of(entry.path())) {
    members.push_back({name, entry.path(), *state});
  } else {
    refusals.add(label + ": cannot read " + name + ": " + std::strerror(errno));
  }
}

void refuse_case_twins(const std::vector<Member>& members, const std::string& label,
                       Refusals& refusals) {
  // Comparing neighbours is enough only because the members come sorted with case ignored, which
  // puts twins side by side.
  for (size_t i = 1; i < members.size(); ++i)
    if (compare_names_ignoring_case(members[i - 1].name, members[i].name) == 0)
      refusals.add(label + ": " + members[i - 1].name + " and " + members[i].name +
                   " differ only in case, so DOS sees one file");
}

}  // namespace

Edition read_edition(const fs::path& dir, const std::string& label, Refusals& refusals) {
  Edition edition{label, {}};
  std::error_code error;
  fs::file_status status = fs::status(dir, error);
  if (!fs::exists(status)) {
    // A status that could not be determined also counts as not existing, so the system's own
    // reason is preferred, with ENOENT's text when there is none.
    refusals.add(label + ": cannot read " + dir.string() + ": " +
                 (error ? error.message() : std::strerror(ENOENT)));
    return edition;
  }
  if (!fs::is_directory(status)) {
    refusals.add(label + ": " + dir.string() + " is not a directory");
    return edition;
  }
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator next(dir, error);
  // The iterator promises no order, so all entries are gathered before sorting. An error ends the
  // loop, but the entries found so far are still checked.
  for (; !error && next != fs::directory_iterator(); next.increment(error)) entries.push_back(*next);
  if (error) refusals.add(label + ": cannot read " + dir.string() + ": " + error.message());
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return name_less(a.path().filename().string(), b.path().filename().string());
  });
  for (const fs::directory_entry& entry : entries)
    check_entry(entry, label, refusals, edition.members);
  refuse_case_twins(edition.members, label, refusals);
  return edition;
}

// The pointer leads into the edition's own vector, so it is valid only while that edition lives
// and its members are not altered. Null means no such name.
const Member* find_member(const Edition& edition, const std::string& name) {
  for (const Member& member : edition.members)
    if (compare_names_ignoring_case(member.name, name) == 0) return &member;
  return nullptr;
}

std::string changed_member(const Edition& edition) {
  for (const Member& member : edition.members) {
    std::optional<FileState> now = state_of(member.path);
    // A file that has vanished, or can no longer be examined, counts as changed too.
    if (!now || !same_state(*now, member.state))
      return edition.label + ": " + member.name + " changed while it was read";
  }
  return "";
}

}  // namespace codldiff
