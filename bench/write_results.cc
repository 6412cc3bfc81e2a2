// Runs the benchmarks (exec, no shell) and writes RESULTS.md: the machine, each benchmark's
// section, and notes.md (how the figures are taken, and what stands in the way of a target that
// is missed). A benchmark that writes a section of its own is one more entry in the list below.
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

// Returns what follows the colon on the first line that begins with key: for "MemTotal", a line
// "MemTotal:    2048 kB" gives "2048 kB". The match is by prefix, so a key that also begins an
// earlier line would pick that one. A file that cannot be opened yields no lines and so "unknown".
std::string first_value(const char* file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      // On a line without a colon, find gives npos and npos + 1 wraps round to 0, so the whole
      // line becomes the value.
      std::string value = line.substr(line.find(':') + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  return "unknown";
}

// Names the file system by the magic number that statfs reports. ext2, ext3 and ext4 share one
// number, so they cannot be told apart here; a number not in the list is given in hex rather than
// dropped.
std::string filesystem_of(const fs::path& dir) {
  struct statfs info {};
  if (statfs(dir.c_str(), &info) != 0) return "unknown";
  // The type of f_type differs between platforms. Where it is a signed 32-bit word, 0x9123683E
  // would not fit it as a case label, hence the cast.
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext2/3/4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    default: {
      char text[32];
      // 32 bytes are enough: "type 0x" takes 7, a 64-bit number at most 16 hex digits, and the end
      // one more, 24 in all.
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

// The two loads are passed in because they have to be read before and after the benchmarks; the
// rest is looked up during this call. main calls it after the last benchmark, so the "written"
// date is the end of the run and not its start.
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
  // __VERSION__ is fixed when write_results itself is compiled, so this row holds for the
  // benchmarks as long as they are built with the same compiler.
  text += std::string("| compiler | g++ ") + __VERSION__ + ", build type " + BENCH_BUILD_TYPE + " |\n";
  text += "| file system of the temporary directory (" + fs::temp_directory_path().string() + ") | " +
          filesystem_of(fs::temp_directory_path()) + " |\n";
  text += "| load average (1 / 5 / 15 min) before the benchmarks | " + load_before + " |\n";
  text += "| load average after them | " + load_after + " |\n";
  text += std::string("| written | ") + date + " |\n\n";
  return text;
}

// Takes argv by value because the program's path is put in front of it as argv[0]; callers pass
// the options alone. The environment is PATH and nothing else, so variables set in the caller's
// shell do not sway the figures. One failed benchmark ends the whole run, before main opens the
// output file.
void run_benchmark(const std::string& program, std::vector<std::string> argv) {
  std::fprintf(stderr, "running %s...\n", program.c_str());
  argv.insert(argv.begin(), program);
  bench::Finished run = bench::launch({program, argv, {}, {{"PATH", bench::host_path()}}, "/dev/null", ""});
  if (run.exit_code != 0) bench::die(program + " failed");
}


// The whole runs: the four pairs at 500 members, then LZH to ZIP at 100 and at 511 members, the
// most the index allows (512 lines, one of them its own).
struct WholeRunCase {
  const char* old_type;
  const char* new_type;
  int members;
};
// The table's rows come out in this order. whole_run_bench gives a verdict on the 1.10x target at
// 500 members and a "-" at other sizes, so changing a 500 here loses that row's verdict.
const WholeRunCase WHOLE_RUNS[] = {
    {"lzh", "zip", 500}, {"zip", "zip", 500}, {"arj", "arj", 500}, {"lzh", "lzh", 500},
    {"lzh", "zip", 100}, {"lzh", "zip", 511},
};

// Runs whole_run_bench once per case, each run writing a single table row to a file of its own,
// and joins the rows under one head.
std::string whole_run_section(const fs::path& dir) {
  std::string rows;
  int index = 0;
  for (const WholeRunCase& c : WHOLE_RUNS) {
    // Numbered from whole-0.md, not named after the pair, because LZH to ZIP comes up three times
    // and the later rows would overwrite the earlier ones.
    fs::path row = dir / ("whole-" + std::to_string(index++) + ".md");
    run_benchmark(WHOLE_RUN_BENCH, {"--old", c.old_type, "--new", c.new_type, "--members", std::to_string(c.members),
                                    "--runs", "7", "--section", row.string()});
    rows += bench::read_file(row);
  }
  // The table head has 17 columns, which must match in number and order the row that write_row
  // prints in whole_run_bench.cc. The prose describes that program too (a fifth of the members
  // changed, rotating triples), so a change there has to be carried over here.
  return "## Whole run\n\n"
         "codlgen with the real stand-ins (lhasa, unzip or arj, xdelta3, and zip, jlha or arj underneath)\n"
         "against two floors, in a fresh copy of the package each time, page cache warm, in triples whose\n"
         "order rotates. The stand-ins' floor: the same children in the same order, with the same\n"
         "arguments and directories, run by `replay_children`, which also makes the working directory\n"
         "and renames each rebuilt member; its response file is written before its clock starts. The\n"
         "raw floor: `raw_floor`, the host tools alone as a user would run them (unpack, xdelta3 per\n"
         "changed member and a rename, pack). Members of 40 kB on average, a fifth of them changed.\n"
         "codlgen is the test-settings build (digests from the environment) with self_usage.so loaded,\n"
         "which counts against it. Wall times are medians; ratios median [min - max] of the triples.\n"
         "CPU is user and system time of the run with every child it waited for (codlgen's from wait4,\n"
         "the floors' likewise), the steadier figure on a shared machine. Own CPU is codlgen's alone\n"
         "(not its children's); peak memory is the highest VmHWM of the runs.\n\n"
         "| pair | members / size / changed | runs | codlgen | stand-ins' floor | raw floor | codlgen / stand-ins' floor | codlgen / raw floor | within 1.10x of the raw floor | CPU: codlgen | CPU: stand-ins' floor | CPU: raw floor | CPU: codlgen / stand-ins' floor | CPU: codlgen / raw floor | codlgen's own CPU | own CPU / children's | codlgen's peak memory |\n"
         "|---|---|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n" +
         rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_results OUTPUT_FILE\n");
    return 2;
  }
  // Each benchmark leaves its section in this directory, and the sections are read back once all
  // have run.
  bench::TempDir sections;
  fs::path digest = sections.path() / "digest.md", digest_reading = sections.path() / "digest_reading.md",
           standins = sections.path() / "standins.md",
           memory = sections.path() / "memory.md", unpack = sections.path() / "unpack.md";
  // Read before the first benchmark starts, since the benchmarks raise the load themselves; a high
  // figure here means the machine was already busy.
  std::string load_before = load_average();
  run_benchmark(DIGEST_BENCH, {"--benchmark_repetitions=5", "--benchmark_min_time=0.2",
                               "--section", digest.string()});
  run_benchmark(DIGEST_READING_BENCH, {"--rounds", "15", "--section", digest_reading.string()});
  // Comes back as text and not as a file, since it is put together from six runs.
  std::string whole = whole_run_section(sections.path());
  run_benchmark(STANDINS_BENCH, {"--rounds", "5", "--section", standins.string()});
  run_benchmark(FLAT_MEMORY_BENCH, {"--runs", "5", "--section", memory.string()});
  run_benchmark(UNPACK_BENCH, {"--runs", "3", "--section", unpack.string()});

  // Has to follow the last benchmark, or the load that the remaining ones cause would be missing
  // from the report.
  std::string load_after = load_average();
  std::ofstream out(argv[1]);
  // The sections appear in the order in which they were run, with the notes last. The added "\n"
  // leaves an empty line between one section's table and the next heading.
  out << "# Benchmark results\n\n"
         "Written by `make bench` (bench/write_results); every figure below is from the run on the\n"
         "machine described here. Nothing here is part of `make test`.\n\n"
      << machine_section(load_before, load_after) << bench::read_file(digest) << "\n"
      << bench::read_file(digest_reading) << "\n" << whole << "\n"
      << bench::read_file(standins) << "\n" << bench::read_file(memory) << "\n" << bench::read_file(unpack) << "\n"
      << bench::read_file(BENCH_NOTES);
  if (!out) bench::die(std::string("cannot write ") + argv[1]);
  std::fprintf(stderr, "wrote %s\n", argv[1]);
  return 0;
}
