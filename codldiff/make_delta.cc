#include "make_delta.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace codldiff {
namespace {

// The environment without XDELTA, which xdelta3 would read further options from.
std::vector<char*> environment_for_xdelta() {
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, "XDELTA=", 7) != 0) environment.push_back(*entry);
  environment.push_back(nullptr);
  return environment;
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "xdelta3 exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "xdelta3 ended by signal " + std::to_string(WTERMSIG(status));
  return "xdelta3 ended abnormally";
}

// Runs the program found along PATH with the arguments, straight through exec, standard input
// on /dev/null; empty on status 0.
std::string run_xdelta(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> environment = environment_for_xdelta();
  pid_t child = 0;
  int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (started == ENOENT) return "xdelta3 not found along PATH (Debian package xdelta3)";
  if (started != 0) return std::string("cannot start xdelta3: ") + std::strerror(started);
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return std::string("cannot wait for xdelta3: ") + std::strerror(errno);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : describe_status(status);
}

}  // namespace

std::string make_delta(const std::filesystem::path& old_file, const std::filesystem::path& new_file,
                       const std::filesystem::path& delta_file) {
  // -A: no application header (it records file names); -D, -R: never decompress the inputs or
  // recompress the output with an external program.
  return run_xdelta({"xdelta3", "-e", "-A", "-D", "-R", "-s", old_file.string(), new_file.string(),
                     delta_file.string()});
}

}  // namespace codldiff
