// The digest of one long file beside reading it with cat, whole programs alike, in one run:
// `codldiff digest FILE` (which maps the file) and codlgen's own digest path (file_digest_of:
// pieces of the 32 KiB scratch buffer) against `cat FILE` into /dev/null. The file is 256 MiB of
// random bytes in the page cache; the three programs run in rounds whose order rotates.
//
//   digest_reading_bench [--rounds N] [--section FILE]
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "summary.h"

namespace fs = std::filesystem;
using bench::die;

namespace {

constexpr size_t FILE_SIZE = 256u << 20;
constexpr double TARGET = 0.9;

struct Program {
  std::string name;  // as the table shows it
  fs::path path;
  std::vector<std::string> argv;
  std::vector<double> wall, cpu;
};

void write_random_file(const fs::path& path) {
  std::mt19937_64 generator(26);
  std::vector<uint64_t> block(1 << 17);
  std::ofstream out(path, std::ios::binary);
  for (size_t written = 0; written < FILE_SIZE; written += block.size() * sizeof block[0]) {
    for (uint64_t& word : block) word = generator();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof block[0]));
  }
  if (!out) die("cannot write " + path.string());
}

fs::path cat_program() {
  for (const char* path : {"/usr/bin/cat", "/bin/cat"})
    if (fs::exists(path)) return path;
  die("no cat on this host");
}

void run_once(Program& program, const fs::path& dir, bool timed) {
  bench::Finished done = bench::launch({program.path, program.argv, dir, {{"PATH", bench::host_path()}},
                                        "/dev/null", dir / "err"});
  if (done.exit_code != 0) die(program.name + " failed: " + bench::read_file(dir / "err"));
  if (!timed) return;
  program.wall.push_back(done.wall_seconds);
  program.cpu.push_back(bench::cpu_seconds(done.usage));
}

// cat's time over the program's, per round: the program's speed as a share of cat's.
std::vector<double> share_of_cat(const std::vector<double>& cat, const std::vector<double>& program) {
  std::vector<double> shares;
  for (size_t i = 0; i < cat.size(); ++i) shares.push_back(cat[i] / program[i]);
  return shares;
}

// Milliseconds, and the median as GB/s (10^9 bytes per second).
std::string milliseconds_and_rate(const std::vector<double>& seconds) {
  char rate[32];
  std::snprintf(rate, sizeof rate, " (%.2f GB/s)", static_cast<double>(FILE_SIZE) / spread_of(seconds).median / 1e9);
  return format_spread(spread_of(seconds), 1e3, 1) + " ms" + rate;
}

void write_section(const std::vector<Program>& programs, int rounds, const std::string& path) {
  const Program& cat = programs[0];
  std::ofstream out(path);
  out << "## Digest of a long file beside cat\n\n"
         "Whole programs on one file of 256 MiB of random bytes in the page cache, "
      << rounds << " rounds whose order\nrotates; median [min - max] of the rounds. `cat FILE` writes "
         "into /dev/null. `codldiff digest`\nmaps the file in windows of 2 MiB; codlgen's digest "
         "path (`file_digest_of`, the same code as\ncodlgen's member checks) reads it through the "
         "stream layer in pieces of the 32 KiB scratch\nbuffer. Share of cat: cat's time over the "
         "program's, per round (1 is cat's speed). CPU time is\nuser and system time of the process.\n\n"
         "| program | wall | CPU | share of cat, wall | share of cat, CPU |\n"
         "|---|---:|---:|---:|---:|\n";
  for (const Program& program : programs) {
    out << "| " << program.name << " | " << milliseconds_and_rate(program.wall) << " | "
        << format_spread(spread_of(program.cpu), 1e3, 1) << " ms | "
        << format_spread(spread_of(share_of_cat(cat.wall, program.wall)), 1, 3) << " | "
        << format_spread(spread_of(share_of_cat(cat.cpu, program.cpu)), 1, 3) << " |\n";
  }
  const Program& codldiff = programs[1];
  double wall = spread_of(share_of_cat(cat.wall, codldiff.wall)).median;
  double cpu = spread_of(share_of_cat(cat.cpu, codldiff.cpu)).median;
  char verdict[300];
  std::snprintf(verdict, sizeof verdict,
                "\nTarget: `codldiff digest` at least %.1f of cat's speed: %.3f in wall time, %s; %.3f in CPU "
                "time, %s.\n",
                TARGET, wall, wall >= TARGET ? "met" : "missed", cpu, cpu >= TARGET ? "met" : "missed");
  out << verdict;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::read_options(argc, argv, "--rounds", 15);
  const int rounds = options.count;
  bench::TempDir temp;
  fs::path file = temp.path() / "LONG.BIN";
  std::fprintf(stderr, "writing 256 MiB...\n");
  write_random_file(file);
  std::vector<Program> programs{
      {"cat", cat_program(), {"cat", file.string()}, {}, {}},
      {"codldiff digest", CODLDIFF_BINARY, {"codldiff", "digest", file.string()}, {}, {}},
      {"codlgen's digest path", FILE_DIGEST_OF_BINARY, {"file_digest_of", file.string()}, {}, {}}};
  for (Program& program : programs) run_once(program, temp.path(), false);  // the page cache warm
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < programs.size(); ++k) run_once(programs[(round + k) % programs.size()], temp.path(), true);
  for (const Program& program : programs)
    std::fprintf(stderr, "%s: %.1f ms wall, %.1f ms CPU\n", program.name.c_str(), spread_of(program.wall).median * 1e3,
                 spread_of(program.cpu).median * 1e3);
  if (!options.section.empty()) write_section(programs, rounds, options.section);
  return 0;
}
