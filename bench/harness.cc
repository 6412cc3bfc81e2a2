/*
 * Launches programs and times them, generates repeatable test data and prepares the environment
 * codlgen runs in. launch carries both make_package and run_codlgen_measured; it reports failure
 * in its result, and those two callers turn that into die. The digests make_package reads from
 * codldiff's output go through digest_environment or run_environment into the map a later codlgen
 * run is given. run_codlgen_measured adds the preloaded library to that map and gets its figures
 * back through a file, which read_self_usage parses.
 */
#include "harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace bench {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "codlgen-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) die("cannot create a temporary directory");
  path_ = pattern;
}

// The error_code overload keeps a failed removal from throwing, since an exception leaving a
// destructor would end the program.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// std::exit does not unwind the stack, so a TempDir held in a local variable keeps its directory
// on disk after this.
void die(const std::string& message) {
  std::fprintf(stderr, "benchmark failed: %s\n", message.c_str());
  std::exit(1);
}

namespace {

double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

Finished launch(const Launch& what) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, what.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!what.stderr_file.empty())
    posix_spawn_file_actions_addopen(&actions, 2, what.stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so with the directory change last, relative
  // output paths still refer to the caller's directory.
  if (!what.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, what.working_dir.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  std::vector<char*> argv;
  for (const std::string& word : what.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [name, value] : what.environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken only once entries is complete, because a growing vector may move its
  // strings and leave earlier pointers dangling.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Finished finished;
  pid_t child;
  double start = now_seconds();
  int failed = posix_spawn(&child, what.program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // When the spawn fails child holds no usable process id, so the result goes back with started
  // false and exit_code -1 before any wait.
  if (failed) return finished;
  int status = 0;
  if (wait4(child, &status, 0, &finished.usage) != child) return finished;
  finished.wall_seconds = now_seconds() - start;
  finished.started = true;
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  return finished;
}

Options read_options(int argc, char** argv, const char* count_option, int default_count) {
  Options options{default_count, ""};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], count_option) == 0) options.count = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--section") == 0) options.section = argv[i + 1];
    else die(std::string("unknown option ") + argv[i]);
  }
  // atoi gives 0 for a value that does not begin with a number, so such a value is refused here
  // together with zero and negatives.
  if (options.count < 1) die(std::string(count_option) + " needs a positive number");
  return options;
}

double cpu_seconds(const rusage& usage) {
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) die("cannot write " + path.string());
}

// A file that cannot be opened reads as an empty string; read_self_usage relies on this to report
// a missing record.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string generated_text(size_t size, unsigned seed) {
  static const char* const words[] = {
      "tide", "harbour", "lantern", "moth", "bread", "winter", "river", "owl", "compost", "sundial",
      "knot", "morse", "kettle", "chutney", "garden", "cloud", "map", "moon", "fox", "hike",
      "a", "the", "of", "and", "under", "over", "slowly", "bright", "old", "new", "salt", "stone"};
  // The standard fixes the sequence of mt19937, and plain remainders are used instead of a library
  // distribution, whose results may differ between implementations, so a seed gives the same text
  // everywhere.
  std::mt19937 generator(seed);
  std::string text;
  text.reserve(size + 80);
  size_t line_length = 0;
  while (text.size() < size) {
    const char* word = words[generator() % (sizeof words / sizeof words[0])];
    text += word;
    line_length += std::char_traits<char>::length(word) + 1;
    // The count includes the separator. A line at 60 can still take a seven-letter word, so a line
    // is at most 68 bytes with its newline.
    if (line_length > 60) {
      text += '\n';
      line_length = 0;
    } else {
      text += ' ';
    }
  }
  // The last word may run past the requested size by a few bytes, and this cuts the text to
  // exactly that size.
  text.resize(size);
  return text;
}

std::string changed_text(const std::string& text, unsigned seed) {
  std::mt19937 generator(seed);
  std::string changed = text;
  for (int i = 0; i < 4 && !changed.empty(); ++i) {
    size_t at = generator() % changed.size();
    // Near the end fewer than six bytes are replaced and the text grows: with 100 bytes and at 97,
    // three bytes give way to six, making 103.
    changed.replace(at, std::min<size_t>(6, changed.size() - at), "CHANGE");
  }
  // The added one allows a position at the very end and keeps the divisor from being zero when the
  // text is empty.
  changed.insert(generator() % (changed.size() + 1), "an inserted line\n");
  size_t cut = generator() % (changed.size() + 1);
  changed.erase(cut, std::min<size_t>(40, changed.size() - cut));
  return changed;
}

std::string host_path() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

std::map<std::string, std::string> make_package(const fs::path& codldiff, const fs::path& old_dir,
                                                const fs::path& new_dir, const fs::path& out_dir,
                                                const std::string& old_tag,
                                                const std::string& new_tag) {
  // Both output files lie beside out_dir, not in it, so unpack_package does not copy them along
  // with the package.
  fs::path printed = out_dir.parent_path() / "codldiff.out";
  fs::path errors = out_dir.parent_path() / "codldiff.err";
  Finished made = launch({codldiff,
                          {"codldiff", "make", old_dir, new_dir, out_dir, "--old-tag", old_tag,
                           "--new-tag", new_tag},
                          {},
                          {{"PATH", host_path()}},
                          printed,
                          errors});
  // exit_code stays -1 if codldiff did not start or was ended by a signal, so this test covers
  // those cases too.
  if (made.exit_code != 0) die("codldiff make failed: " + read_file(errors));
  std::string out = read_file(printed);
  std::map<std::string, std::string> digests;
  for (const char* index : {"codlings.ndx", "codlings.old", "codlings.new"}) {
    std::smatch match;
    if (!std::regex_search(out, match, std::regex(std::string("(^|\n)([0-9A-F]{8})  ") + index + "\n")))
      die(std::string("codldiff make printed no digest of ") + index);
    // Group 1 is only the start of the line; group 2 is the digest, so "0A1B2C3D  codlings.ndx"
    // stores "0A1B2C3D".
    digests[index] = match[2];
  }
  return digests;
}

void unpack_package(const fs::path& package, const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const fs::directory_entry& entry : fs::directory_iterator(package))
    fs::copy_file(entry.path(), dir / entry.path().filename());
}

// at throws if one of the three index names is absent; a map from make_package has them all.
std::map<std::string, std::string> digest_environment(const std::map<std::string, std::string>& digests) {
  // codldiff and codlgen_test_settings come from the same build; its default digest code is the
  // one codldiff was built with.
  return {{"CODLGEN_TEST_CRC_START", CODLGEN_BUILT_CRC_START},
          {"CODLGEN_TEST_PERMUTATION", CODLGEN_BUILT_PERMUTATION},
          {"CODLGEN_TEST_NDX_DIGEST", digests.at("codlings.ndx")},
          {"CODLGEN_TEST_OLD_DIGEST", digests.at("codlings.old")},
          {"CODLGEN_TEST_NEW_DIGEST", digests.at("codlings.new")}};
}

std::map<std::string, std::string> run_environment(const std::map<std::string, std::string>& digests,
                                                   const fs::path& programs) {
  std::map<std::string, std::string> environment = digest_environment(digests);
  environment["PATH"] = programs.string() + ":" + host_path();
  return environment;
}

SelfUsage read_self_usage(const fs::path& file) {
  SelfUsage usage;
  long long user = 0, system = 0;
  std::istringstream in(read_file(file));
  // The record holds microseconds twice, then KiB: "1500000 20000 4096" becomes 1.5 s, 0.02 s and
  // 4096. If any number is missing, recorded stays false and the other fields mean nothing.
  if (in >> user >> system >> usage.peak_resident_kib) {
    usage.recorded = true;
    usage.user_seconds = user * 1e-6;
    usage.system_seconds = system * 1e-6;
  }
  return usage;
}

// scratch should be an absolute path, because the usage file is opened inside the codlgen process,
// which starts in dir. The environment is taken by value, so the additions do not reach the
// caller's map.
MeasuredRun run_codlgen_measured(const fs::path& dir, const std::vector<std::string>& args,
                                 std::map<std::string, std::string> environment,
                                 const fs::path& scratch) {
  fs::path usage_file = scratch / "usage", errors = scratch / "codlgen.err";
  // Without this, a record left by an earlier run in the same scratch directory could pass for
  // this run's.
  fs::remove(usage_file);
  environment["LD_PRELOAD"] = SELF_USAGE_LIBRARY;
  environment["CODLGEN_BENCH_USAGE_FILE"] = usage_file.string();
  std::vector<std::string> argv{"codlgen"};
  argv.insert(argv.end(), args.begin(), args.end());
  MeasuredRun run;
  run.finished = launch({CODLGEN_TEST_SETTINGS_BINARY, argv, dir, environment, "/dev/null", errors});
  if (run.finished.exit_code != 0) die("codlgen failed: " + read_file(errors));
  run.self = read_self_usage(usage_file);
  if (!run.self.recorded) die("codlgen's own usage was not recorded");
  return run;
}

}  // namespace bench
