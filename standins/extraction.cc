#include "extraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "dos_paths.h"
#include "failure.h"
#include "interrupt_handling.h"
#include "member_checks.h"
#include "place_file.h"
#include "private_dir.h"

namespace fs = std::filesystem;

namespace standins {
namespace {

fs::path existing_archive(const std::string& dos_archive) {
  fs::path archive = host_path(dos_archive);
  std::error_code error;
  if (!fs::is_regular_file(archive, error)) fail("cannot open archive " + dos_archive);
  return fs::absolute(archive);
}

// The folded names of the directory's entries, read once.
std::unordered_set<std::string> folded_entries(const fs::path& dir) {
  std::unordered_set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(folded_name(entry.path().filename().string()));
  return names;
}

// Pairs every file the tool made with the member it belongs to (a tool may change the case of
// a name); a Failure for anything else the tool made and for a member it did not unpack. The
// members' last components are all different once folded (check_members), so one hash lookup
// per file finds its member.
std::vector<fs::path> unpacked_files(const fs::path& dir, const std::vector<Member>& members) {
  std::unordered_map<std::string, size_t> member_of;
  member_of.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i) member_of.emplace(folded_name(last_component(members[i].name)), i);
  std::vector<fs::path> files(members.size());
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.is_symlink())
      fail("refusing archive: it unpacked " + name + ", which is not a regular file");
    auto found = member_of.find(folded_name(name));
    if (found == member_of.end() || !files[found->second].empty())
      fail("refusing archive: it unpacked an unlisted file " + name);
    files[found->second] = entry.path();
  }
  for (size_t i = 0; i < members.size(); ++i)
    if (files[i].empty()) fail("member " + members[i].name + " was not unpacked");
  return files;
}

// Directory descriptors for the moves: each member is then one rename between two open
// directories, with no path to resolve.
class OpenDir {
 public:
  explicit OpenDir(const fs::path& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) fail("cannot open " + dir.string());
  }
  ~OpenDir() { close(fd_); }
  OpenDir(const OpenDir&) = delete;
  OpenDir& operator=(const OpenDir&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Moves one file in one step, never over an existing entry; where the file system has no
// renaming without replacement, as place_file does it. The mode the tool gave it (from the
// archive) is replaced first, while the file is still in the private directory.
void move_file(const OpenDir& from_dir, const fs::path& from, const OpenDir& to_dir, const fs::path& to) {
  std::string from_name = from.filename().string(), to_name = to.filename().string();
  if (fchmodat(from_dir.fd(), from_name.c_str(), plain_file_mode(), 0) != 0)
    fail("cannot set the mode of " + from_name + ": " + std::strerror(errno));
  if (renameat2(from_dir.fd(), from_name.c_str(), to_dir.fd(), to_name.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) fail(to.string() + " exists already");
  if (errno != EINVAL && errno != ENOSYS) fail("cannot write " + to.string() + ": " + std::strerror(errno));
  place_file(from, to);
}

// Either every member is moved out or none: an interrupt waits until the moves are done, and then
// takes back what was moved.
void move_out(const std::vector<fs::path>& files, const std::vector<Member>& members,
              const fs::path& unpack_dir, const fs::path& target_dir) {
  OpenDir from_dir(unpack_dir), to_dir(target_dir);
  std::vector<fs::path> placed;
  InterruptsHeld held;
  check_result_still_wanted(held);
  try {
    for (size_t i = 0; i < files.size(); ++i) {
      fs::path target = target_dir / last_component(members[i].name);
      move_file(from_dir, files[i], to_dir, target);
      placed.push_back(target);
    }
    check_result_still_wanted(held);
  } catch (...) {
    std::error_code ignored;
    for (const fs::path& target : placed) fs::remove(target, ignored);
    throw;
  }
}

}  // namespace

void extract_flat(const Extractor& extractor, const std::string& dos_archive) {
  fs::path archive = existing_archive(dos_archive);
  std::vector<Member> members = list_members(extractor.format, archive);
  check_members(members, dos_archive);
  fs::path here = fs::current_path();
  std::unordered_set<std::string> taken = folded_entries(here);
  for (const Member& member : members) {
    if (taken.count(folded_name(last_component(member.name))) != 0)
      fail(last_component(member.name) + " exists already");
  }

  PrivateDir unpack_dir(here);
  std::vector<std::string> arguments = extractor.options;
  arguments.push_back(archive.string());
  run_host_tool(extractor.tool, arguments, unpack_dir.path());
  move_out(unpacked_files(unpack_dir.path(), members), members, unpack_dir.path(), here);
}

}  // namespace standins
