// What the run benchmarks share: a private temporary directory, editions of generated members,
// update packages made by codldiff, and timed child runs (exec, no shell, in a new session).
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Launch {
  fs::path program;
  std::vector<std::string> argv;  // argv[0] included
  fs::path working_dir;
  std::map<std::string, std::string> environment;  // the whole environment
  fs::path stdout_file = "/dev/null";
  fs::path stderr_file = "/dev/null";  // empty: the error stream is inherited
};

struct Finished {
  bool started = false;
  int exit_code = -1;        // -1 unless the child exited
  double wall_seconds = 0;   // from before the start to after the wait
  rusage usage{};            // from wait4: the child and every descendant it waited for
};

// Runs the program in a new session (no controlling terminal), stdin from /dev/null, and waits.
Finished launch(const Launch& what);

double cpu_seconds(const rusage& usage);

void write_file(const fs::path& path, const std::string& content);
std::string read_file(const fs::path& path);

// Deterministic text of roughly the given size: lines of words, so that archivers and deltas see
// data with the redundancy of real text.
std::string generated_text(size_t size, unsigned seed);

// The same text with a few lines changed, one inserted and one removed.
std::string changed_text(const std::string& text, unsigned seed);

// Runs "codldiff make"; returns the three index digests it printed by index name, or fails hard.
std::map<std::string, std::string> make_package(const fs::path& codldiff, const fs::path& old_dir,
                                                const fs::path& new_dir, const fs::path& out_dir,
                                                const std::string& old_tag,
                                                const std::string& new_tag);

// A fresh copy of the package files in dir (removed first), as a user unpacks them.
void unpack_package(const fs::path& package, const fs::path& dir);

// The environment variables that give codlgen_test_settings the digests of a package.
std::map<std::string, std::string> digest_environment(const std::map<std::string, std::string>& digests);

// The same, with PATH holding the programs' directory (the stand-ins or fakes of the archivers)
// ahead of the host's.
std::map<std::string, std::string> run_environment(const std::map<std::string, std::string>& digests,
                                                   const fs::path& programs);

// What self_usage.so recorded: codlgen's own CPU time and peak resident memory.
struct SelfUsage {
  bool recorded = false;
  double user_seconds = 0, system_seconds = 0;
  long peak_resident_kib = -1;
};
SelfUsage read_self_usage(const fs::path& file);

// Runs codlgen_test_settings in dir with self_usage.so loaded; dies unless it exits 0.
struct MeasuredRun {
  Finished finished;
  SelfUsage self;
};
MeasuredRun run_codlgen_measured(const fs::path& dir, const std::vector<std::string>& args,
                                 std::map<std::string, std::string> environment,
                                 const fs::path& scratch);

// The options most benchmarks take: a count of repetitions under the option name given ("--runs",
// "--rounds") and --section FILE. Dies on any other option and on a count below one.
struct Options {
  int count;
  std::string section;
};
Options read_options(int argc, char** argv, const char* count_option, int default_count);

// Fails the benchmark with a message on the error stream.
[[noreturn]] void die(const std::string& message);

std::string host_path();

}  // namespace bench
