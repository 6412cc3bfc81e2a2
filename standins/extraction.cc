#include "extraction.h"

#include <filesystem>

#include "dos_paths.h"
#include "failure.h"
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

// Pairs every file the tool made with the member it belongs to (a tool may change the case of
// a name); a Failure for anything else the tool made and for a member it did not unpack.
std::vector<fs::path> unpacked_files(const fs::path& dir, const std::vector<Member>& members) {
  std::vector<fs::path> files(members.size());
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.is_symlink())
      fail("refusing archive: it unpacked " + name + ", which is not a regular file");
    size_t i = 0;
    while (i < members.size() &&
           !(files[i].empty() && same_name_ignoring_case(name, last_component(members[i].name))))
      ++i;
    if (i == members.size()) fail("refusing archive: it unpacked an unlisted file " + name);
    files[i] = entry.path();
  }
  for (size_t i = 0; i < members.size(); ++i)
    if (files[i].empty()) fail("member " + members[i].name + " was not unpacked");
  return files;
}

void move_out(const std::vector<fs::path>& files, const std::vector<Member>& members,
              const fs::path& target_dir) {
  std::vector<fs::path> placed;
  try {
    for (size_t i = 0; i < files.size(); ++i) {
      fs::path target = target_dir / last_component(members[i].name);
      place_file(files[i], target);
      placed.push_back(target);
    }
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
  check_members(members);
  fs::path here = fs::current_path();
  for (const Member& member : members) {
    if (name_taken(here, last_component(member.name)))
      fail(last_component(member.name) + " exists already");
  }
  if (members.empty()) return;

  PrivateDir unpack_dir(here);
  std::vector<std::string> arguments = extractor.options;
  arguments.push_back(archive.string());
  run_host_tool(extractor.tool, arguments, unpack_dir.path());
  move_out(unpacked_files(unpack_dir.path(), members), members, here);
}

}  // namespace standins
