#include "creation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "dos_paths.h"
#include "failure.h"
#include "interrupt_handling.h"
#include "member_checks.h"
#include "place_file.h"
#include "private_dir.h"
#include "regular_file.h"

namespace fs = std::filesystem;

namespace standins {
namespace {

struct ListedFile {
  std::string entry;  // as the response file spells it
  fs::path path;      // on the host
  std::string name;   // as it is on disk, and so as it is stored
};

ListedFile listed_file(PathResolver& resolver, const std::string& entry) {
  fs::path path = resolver.host_path(entry);
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) fail(entry + ": no such file");
  if (status.type() == fs::file_type::directory) fail(entry + " is a directory");
  if (status.type() != fs::file_type::regular) fail(entry + " is not a regular file");
  return {entry, path, path.filename().string()};
}

std::vector<ListedFile> listed_files(const std::string& at_list) {
  std::vector<ListedFile> files;
  std::unordered_map<std::string, size_t> by_folded_name;  // index into files
  PathResolver resolver;
  for (const std::string& entry : read_response_file(at_list)) {
    ListedFile file = listed_file(resolver, entry);
    auto [earlier, unique] = by_folded_name.emplace(folded_name(file.name), files.size());
    if (!unique) fail(files[earlier->second].entry + " and " + entry + " would be stored under the same name");
    files.push_back(file);
  }
  if (files.empty()) fail("the list " + at_list.substr(1) + " names no file");
  return files;
}

fs::path new_archive_path(const std::string& dos_archive) {
  fs::path archive = fs::absolute(host_path(dos_archive));
  std::error_code error;
  if (fs::symlink_status(archive, error).type() != fs::file_type::not_found)
    fail(dos_archive + " exists already");
  return archive;
}

// The private directory lies beside the new archive, on the file system of the files it lists as
// a rule, so a hard link puts a file there without copying its bytes. The tool stores the mode it
// finds, so only a file whose mode is the plain one is linked; any other, and any file where
// linking fails (another file system, one without links), is copied with its time and given the
// plain mode.
void place_in(const ListedFile& file, const fs::path& dir) {
  fs::path placed = dir / file.name;
  struct stat status {};
  if (stat(file.path.c_str(), &status) == 0 && (status.st_mode & 07777) == plain_file_mode() &&
      link(file.path.c_str(), placed.c_str()) == 0)
    return;
  copy_regular_file(file.path, placed);
  if (chmod(placed.c_str(), plain_file_mode()) != 0) fail("cannot set the mode of " + placed.string());
}

void write_list(const fs::path& list_file, const std::vector<std::string>& names) {
  std::ofstream out(list_file, std::ios::binary);
  for (const std::string& name : names) out << name << '\n';
  out.close();
  if (!out) fail("cannot write " + list_file.string());
}

// The tool said it succeeded; the archive must hold exactly the names asked for, as regular files.
void check_result(const Creator& creator, const fs::path& archive, std::vector<std::string> names) {
  std::error_code error;
  if (!fs::is_regular_file(archive, error))
    fail(std::string(creator.tool.program) + " made no archive");
  std::vector<std::string> stored;
  for (const Member& member : list_members(creator.format, archive)) {
    if (member.kind != MemberKind::regular) fail("the new archive holds " + member.name + ", not a file");
    stored.push_back(member.name);
  }
  std::sort(names.begin(), names.end());
  std::sort(stored.begin(), stored.end());
  if (stored != names)
    fail(std::string(creator.tool.program) + " did not store every listed file under its name");
}

}  // namespace

void create_archive(const Creator& creator, const std::string& dos_archive,
                    const std::string& at_list) {
  std::vector<ListedFile> files = listed_files(at_list);
  fs::path archive = new_archive_path(dos_archive);

  PrivateDir work(archive.parent_path());
  fs::path input_dir = work / "in";
  fs::create_directory(input_dir);
  std::vector<std::string> names;
  for (const ListedFile& file : files) {
    place_in(file, input_dir);
    names.push_back(file.name);
  }
  // A list file holds names that never read as options; the tool stores them without the "./".
  std::vector<std::string> operands;
  for (const std::string& name : names) operands.push_back(as_operand(name));
  write_list(work / "list", operands);

  std::string packed_name = std::string("packed") + creator.suffix;
  run_host_tool(creator.tool, creator.arguments("../" + packed_name, "../list", names),
                HostToolRun{input_dir, work.path()});
  check_result(creator, work / packed_name, names);
  InterruptsHeld held;
  check_result_still_wanted(held);
  place_file(work / packed_name, archive);
}

}  // namespace standins
