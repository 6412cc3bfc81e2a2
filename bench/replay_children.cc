// The floor of the whole-run benchmark: the child programs of a rebuild run one after another in
// the same order, with the same arguments and directories, and nothing else. It reads a script of
// one step per line, the words separated by tabs:
//
//   mkdir DIR                       create a directory
//   cd DIR                          change the current directory
//   run STDOUT PROGRAM ARGV0 ARG... run a program (exec, no shell) and wait; STDOUT is "-" to keep
//                                   standard output, else a file to send it to
//   rename FROM TO                  rename a file, replacing TO
//
// It stops with exit status 1 at the first step that fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> words;
  std::stringstream stream(line);
  std::string word;
  while (std::getline(stream, word, '\t')) words.push_back(word);
  return words;
}

bool run(const std::vector<std::string>& words) {
  // words: run STDOUT PROGRAM ARGV0 ARG...
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (words[1] != "-")
    posix_spawn_file_actions_addopen(&actions, 1, words[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (size_t i = 3; i < words.size(); ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  pid_t child;
  int failed = posix_spawn(&child, words[2].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return false;
  int status;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool carry_out(const std::vector<std::string>& words) {
  if (words.empty()) return true;
  const std::string& step = words[0];
  if (step == "mkdir" && words.size() == 2) return mkdir(words[1].c_str(), 0777) == 0;
  if (step == "cd" && words.size() == 2) return chdir(words[1].c_str()) == 0;
  if (step == "rename" && words.size() == 3) return std::rename(words[1].c_str(), words[2].c_str()) == 0;
  if (step == "run" && words.size() >= 4) return run(words);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: replay_children SCRIPT\n");
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::fprintf(stderr, "replay_children: cannot read %s\n", argv[1]);
    return 2;
  }
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    if (!carry_out(split_tabs(line))) {
      std::fprintf(stderr, "replay_children: step %d failed: %s\n", number, line.c_str());
      return 1;
    }
  }
  return 0;
}
