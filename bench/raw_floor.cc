// The raw floor of the whole-run benchmark: what a user would run by hand with the host tools
// alone, with no stand-in between: unpack the old archive into the working directory, apply each
// delta with xdelta3 and rename the result over the delta file, and pack the new archive.
//
//   raw_floor OLD_TYPE NEW_TYPE OLD_ARCHIVE NEW_ARCHIVE CHANGED_FILE PACK_FILE
//
// Run in the directory of the unpacked package. CHANGED_FILE names the members rebuilt from
// deltas, PACK_FILE the files of the new archive as host paths relative to the current directory
// (kept members inside the working directory), one a line; names in the working directory are
// taken as the unpacking tool spelled them. Every program is started by
// posix_spawnp, no shell; the first that fails ends the run with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive_kinds.h"

extern char** environ;

namespace {

const char WORK_DIR[] = "$odl$.wrk";
const char APPLIER_OUTPUT[] = "$$$.$$$";

std::vector<std::string> lines_of(const char* file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

bool run(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "raw_floor: %s failed\n", program.c_str());
    return false;
  }
  return true;
}

std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// The unpacked members by their names with case folded: a tool may change the case of a name
// (lhasa writes names from DOS archives in lower case). One read of the directory.
std::map<std::string, std::string> unpacked_names() {
  std::map<std::string, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names[folded(entry.path().filename().string())] = entry.path().filename().string();
  return names;
}

std::string on_disk(const std::map<std::string, std::string>& names, const std::string& name) {
  auto found = names.find(folded(name));
  return found == names.end() ? name : found->second;
}

bool rebuild(const std::vector<std::string>& changed) {
  const std::map<std::string, std::string> names = unpacked_names();
  for (const std::string& name : changed) {
    if (!run("xdelta3", {"-d", "-q", "-D", "-R", "-s", on_disk(names, name), "../" + name, APPLIER_OUTPUT}))
      return false;
    if (std::rename(APPLIER_OUTPUT, ("../" + name).c_str()) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: raw_floor OLD_TYPE NEW_TYPE OLD_ARCHIVE NEW_ARCHIVE CHANGED_FILE PACK_FILE\n");
    return 2;
  }
  const bench::ArchiveKind& old_kind = bench::archive_kind(argv[1]);
  const bench::ArchiveKind& new_kind = bench::archive_kind(argv[2]);
  std::vector<std::string> changed = lines_of(argv[5]);
  std::vector<std::string> packed = lines_of(argv[6]);

  if (mkdir(WORK_DIR, 0777) != 0 || chdir(WORK_DIR) != 0) return 1;
  std::vector<std::string> unpack = old_kind.host_unpack_words;
  unpack.push_back(argv[3]);
  if (!run(old_kind.host_unpacker, unpack) || !rebuild(changed)) return 1;
  // Kept members by the names the unpacking tool gave them.
  const std::map<std::string, std::string> kept = unpacked_names();
  if (chdir("..") != 0) return 1;
  const std::string in_work_dir = std::string(WORK_DIR) + "/";
  std::string list;
  for (std::string& name : packed) {
    if (name.rfind(in_work_dir, 0) == 0) name = in_work_dir + on_disk(kept, name.substr(in_work_dir.size()));
    list += name + "\n";
  }
  const std::string list_file = std::string(WORK_DIR) + ".lst";
  std::ofstream(list_file) << list;
  if (!run(new_kind.host_packer, new_kind.host_pack_words(argv[4], list_file, packed))) return 1;
  return 0;
}
