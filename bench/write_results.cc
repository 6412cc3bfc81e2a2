// Runs the benchmarks (exec, no shell) and writes RESULTS.md: the machine, each benchmark's
// section, and notes.md (what the profiles show where a target is missed).
//
//   write_results OUTPUT_FILE
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

std::string first_value(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      std::string value = line.substr(line.find(':') + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  return "unknown";
}

std::string filesystem_of(const fs::path& dir) {
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext2/3/4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "type 0x%lX", static_cast<unsigned long>(info.f_type));
      return text;
    }
  }
}

std::string load_average() {
  std::string text = bench::read_file("/proc/loadavg");
  std::istringstream words(text);
  std::string one, five, fifteen;
  words >> one >> five >> fifteen;
  return one + " / " + five + " / " + fifteen;
}

std::string machine_section(const std::string& load_before, const std::string& load_after) {
  utsname system{};
  uname(&system);
  char date[64];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  std::string text = "## Machine\n\n";
  text += "| | |\n|---|---|\n";
  text += "| CPU | " + first_value("/proc/cpuinfo", "model name") + " |\n";
  text += "| processors online (nproc) | " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " |\n";
  text += "| memory | " + first_value("/proc/meminfo", "MemTotal") + " |\n";
  text += std::string("| kernel | ") + system.sysname + " " + system.release + " " + system.machine + " |\n";
  text += std::string("| compiler | g++ ") + __VERSION__ + ", build type " + BENCH_BUILD_TYPE + " |\n";
  text += "| file system of the temporary directory (" + fs::temp_directory_path().string() + ") | " +
          filesystem_of(fs::temp_directory_path()) + " |\n";
  text += "| load average (1 / 5 / 15 min) before the benchmarks | " + load_before + " |\n";
  text += "| load average after them | " + load_after + " |\n";
  text += std::string("| written | ") + date + " |\n\n";
  return text;
}

void run_benchmark(const std::string& program, std::vector<std::string> argv) {
  std::fprintf(stderr, "running %s...\n", program.c_str());
  argv.insert(argv.begin(), program);
  bench::Finished run = bench::launch({program, argv, {}, {{"PATH", bench::host_path()}}, "/dev/null", ""});
  if (run.exit_code != 0) bench::die(program + " failed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_results OUTPUT_FILE\n");
    return 2;
  }
  bench::TempDir sections;
  fs::path digest = sections.path() / "digest.md", whole = sections.path() / "whole.md",
           memory = sections.path() / "memory.md", unpack = sections.path() / "unpack.md";
  std::string load_before = load_average();
  run_benchmark(DIGEST_BENCH, {"--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                               "--section", digest.string()});
  run_benchmark(WHOLE_RUN_BENCH, {"--runs", "15", "--section", whole.string()});
  run_benchmark(FLAT_MEMORY_BENCH, {"--runs", "5", "--section", memory.string()});
  run_benchmark(UNPACK_BENCH, {"--runs", "3", "--section", unpack.string()});

  std::string load_after = load_average();
  std::ofstream out(argv[1]);
  out << "# Benchmark results\n\n"
         "Written by `make bench` (bench/write_results); every figure below is from the run on the\n"
         "machine described here. Nothing here is part of `make test`.\n\n"
      << machine_section(load_before, load_after) << bench::read_file(digest) << "\n" << bench::read_file(whole) << "\n"
      << bench::read_file(memory) << "\n" << bench::read_file(unpack) << "\n" << bench::read_file(BENCH_NOTES);
  if (!out) bench::die(std::string("cannot write ") + argv[1]);
  std::fprintf(stderr, "wrote %s\n", argv[1]);
  return 0;
}
