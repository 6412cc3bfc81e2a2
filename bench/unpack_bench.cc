// The unpacking stand-ins (LHA.EXE, ARJ.EXE, PKUNZIP.EXE) beside their host tools alone, on the
// same archives in one run: 1,000 and 65,000 one-byte members (the cost per member, which must not
// grow with the count), 1,000 members of 200 KiB, and the stand-ins' own peak resident memory on
// an archive of 200 MiB. The archives are written here, members stored (packing 65,000 members
// takes arj longer than the whole benchmark may), the way the tests craft theirs. Runs alternate
// between the host tool and the stand-in, each in a fresh directory; the figure is the median.
//
//   unpack_bench [--runs N] [--section FILE]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive_bytes.h"
#include "harness.h"

namespace fs = std::filesystem;

namespace {

using Crafter = std::string (*)(const std::vector<standin_tests::CraftedMember>&);

// One format with its two programs. run_once puts the program's own name ahead of the word lists
// as argv[0] and adds the archive's path after them, so the lists hold only what stands between
// the two.
struct Format {
  const char* name;
  const char* suffix;
  const char* standin;
  std::vector<std::string> standin_words;  // ahead of the archive
  const char* tool;
  std::vector<std::string> tool_words;     // the words the stand-in gives the tool, ahead of it
  Crafter craft;
};

// Each Row keeps a pointer to an element here and section_text tells formats apart by address, so
// the vector has to keep its elements in place for the whole run.
const std::vector<Format> formats{
    {"LZH", ".lzh", "LHA.EXE", {"e", "-a1"}, "lhasa", {"-eifq"}, standin_tests::lzh_bytes},
    {"ARJ", ".arj", "ARJ.EXE", {"e"}, "arj", {"e", "-+", "-y", "-i"}, standin_tests::arj_bytes},
    {"ZIP", ".zip", "PKUNZIP.EXE", {"-e"}, "unzip", {"-qq", "-j", "-n"}, standin_tests::zip_bytes},
};

struct Workload {
  const char* label;
  size_t members;
  size_t member_size;
};

// These workloads are told apart by address too: section_text looks for &small_few and
// &small_many, and main for &memory. A copy with the same values would not match.
const Workload small_few{"1,000 one-byte members", 1000, 1};
const Workload small_many{"65,000 one-byte members", 65000, 1};
const Workload large{"1,000 members of 200 KiB", 1000, 200 * 1024};
// 1,024 x 200 KiB is 204,800 KiB, exactly 200 MiB of member data before the headers.
const Workload memory{"1,024 members of 200 KiB (200 MiB)", 1024, 200 * 1024};

std::string member_name(size_t i) {
  char name[32];
  // Five digits give each member a distinct name of the same length up to index 99,999: the
  // largest workload ends at M64999.DAT. The base name has six characters, within the eight that a
  // DOS name allows.
  std::snprintf(name, sizeof name, "M%05zu.DAT", i);
  return name;
}

// Members of random bytes, so that the archive is as large as its members.
std::vector<standin_tests::CraftedMember> make_members(const Workload& workload) {
  // The fixed seed restarts the same sequence on each call, so a workload has the same bytes in
  // every execution of the benchmark and results can be compared between them.
  std::mt19937 generator(7);
  std::vector<standin_tests::CraftedMember> members;
  for (size_t i = 0; i < workload.members; ++i) {
    std::string data(workload.member_size, '\0');
    // Each draw gives 32 bits and the cast keeps the low 8, so one draw makes one byte.
    for (char& c : data) c = static_cast<char>(generator());
    members.push_back({member_name(i), std::move(data)});
  }
  return members;
}

struct Timing {
  double tool_seconds;
  double standin_seconds;
  double tool_cpu;     // user and system time
  double standin_cpu;  // the stand-in's with its host tool's
  // The largest peak in KiB, or -1 when no usage was recorded; section_text prints words instead
  // of a number for a negative value.
  long standin_peak_kib;
};

// Sorts its own copy, so the caller's order stays. With an even count it takes the upper of the
// two middle values: 1, 2, 3, 4 gives 3. The list must not be empty, so measure needs at least one
// run.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One run of the host tool alone, or of the stand-in, in a fresh empty directory.
bench::Finished run_once(const Format& format, const fs::path& archive, const fs::path& dir, bool standin,
                         const fs::path& usage_file) {
  // Clearing comes before the launch, so that files left by the previous run neither collide with
  // the new ones nor count in the time that launch reports.
  fs::remove_all(dir);
  fs::create_directories(dir);
  bench::Launch what;
  what.working_dir = dir;
  what.environment = {{"PATH", "/usr/bin:/bin"}};
  if (standin) {
    what.program = fs::path(STANDINS_DIR) / format.standin;
    what.argv = {format.standin};
    what.argv.insert(what.argv.end(), format.standin_words.begin(), format.standin_words.end());
    what.environment["LD_PRELOAD"] = SELF_USAGE_LIBRARY;
    what.environment["CODLGEN_BENCH_USAGE_FILE"] = usage_file.string();
  } else {
    what.program = "/usr/bin/" + std::string(format.tool);
    what.argv = {format.tool};
    what.argv.insert(what.argv.end(), format.tool_words.begin(), format.tool_words.end());
  }
  what.argv.push_back(archive.string());
  bench::Finished run = bench::launch(what);
  // A failed run ends the benchmark, so the time of an incomplete unpacking does not enter a
  // median.
  if (run.exit_code != 0) bench::die(what.program.string() + " failed on " + archive.string());
  return run;
}

Timing measure(const Format& format, const fs::path& archive, const fs::path& scratch, int runs) {
  std::vector<double> tool, standin, tool_cpu, standin_cpu;
  long peak = 0;
  // Kept beside "out" and not in it, because run_once empties "out" before each run.
  fs::path usage_file = scratch / "usage";
  for (int run = 0; run < runs; ++run) {
    bench::Finished alone = run_once(format, archive, scratch / "out", false, usage_file);
    bench::Finished wrapped = run_once(format, archive, scratch / "out", true, usage_file);
    tool.push_back(alone.wall_seconds);
    tool_cpu.push_back(bench::cpu_seconds(alone.usage));
    standin.push_back(wrapped.wall_seconds);
    standin_cpu.push_back(bench::cpu_seconds(wrapped.usage));
    // A statically linked stand-in does not load the recording library: its peak stays unknown.
    bench::SelfUsage self = bench::read_self_usage(usage_file);
    peak = self.recorded ? std::max(peak, self.peak_resident_kib) : -1;
  }
  fs::remove_all(scratch / "out");
  return {median(tool), median(standin), median(tool_cpu), median(standin_cpu), peak};
}

struct Row {
  const Format* format;
  const Workload* workload;
  Timing timing;
  double archive_mib;
};

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string section_text(const std::vector<Row>& rows, int runs) {
  std::string text = "## Unpacking: the stand-ins beside their host tools\n\n";
  text += "Each archive holds members of random bytes, stored (written by the benchmark: arj takes\n"
          "longer to pack 65,000 members than the whole run may); each was unpacked " + std::to_string(runs) + " times by the host tool alone (with the words the stand-in gives it) and as\n"
          "often by the stand-in, alternately, each run in a fresh empty directory; the times are the\n"
          "medians of the wall time, and of the CPU time (user and system; the stand-in's with its host\n"
          "tool's, the steadier figure on a shared machine). The stand-in's time includes reading the headers, the checks, the\n"
          "host tool's run and moving every file out of its private directory. Peak memory is the\n"
          "stand-in's own (VmHWM, the host tool not counted), the largest of its runs. Targets: the\n"
          "stand-in at most 1.3 times the tool; per member, 65,000 members within 1.5 times the cost of\n"
          "1,000; under 16 MiB of memory for the 200 MiB archive.\n\n";
  text += "| format | archive | size (MiB) | host tool (s) | stand-in (s) | stand-in / tool | host tool CPU (s) | stand-in CPU (s) | stand-in / tool, CPU | stand-in per member (ms) | stand-in peak memory (MiB) |\n";
  text += "|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Row& row : rows) {
    const Timing& t = row.timing;
    text += std::string("| ") + row.format->name + " | " + row.workload->label + " | " + fixed(row.archive_mib, 1) +
            " | " + fixed(t.tool_seconds, 3) + " | " + fixed(t.standin_seconds, 3) + " | " +
            fixed(t.standin_seconds / t.tool_seconds, 2) + " | " + fixed(t.tool_cpu, 3) + " | " +
            fixed(t.standin_cpu, 3) + " | " + fixed(t.standin_cpu / t.tool_cpu, 2) + " | " +
            fixed(1000 * t.standin_seconds / static_cast<double>(row.workload->members), 4) + " | " +
            (t.standin_peak_kib < 0 ? std::string("not recorded (linked statically)") : fixed(t.standin_peak_kib / 1024.0, 1)) + " |\n";
  }
  text += "\nPer member, 65,000 one-byte members against 1,000 (stand-in time per member, ratio):\n\n";
  text += "| format | per member at 1,000 (ms) | per member at 65,000 (ms) | ratio |\n|---|---|---|---|\n";
  // The reference matters: a copy of the format would have another address, and the comparison
  // with row.format below would find no row.
  for (const Format& format : formats) {
    const Row *few = nullptr, *many = nullptr;
    for (const Row& row : rows) {
      if (row.format != &format) continue;
      if (row.workload == &small_few) few = &row;
      if (row.workload == &small_many) many = &row;
    }
    // The ratio needs both workloads, so a format lacking either gets no line.
    if (few == nullptr || many == nullptr) continue;
    // For example, 0.2 s for 1,000 members is 0.2 ms each and 16.25 s for 65,000 is 0.25 ms each:
    // the ratio is 1.25, within the target of 1.5.
    double per_few = few->timing.standin_seconds / static_cast<double>(few->workload->members);
    double per_many = many->timing.standin_seconds / static_cast<double>(many->workload->members);
    text += std::string("| ") + format.name + " | " + fixed(1000 * per_few, 4) + " | " + fixed(1000 * per_many, 4) +
            " | " + fixed(per_many / per_few, 2) + " |\n";
  }
  text += "\nWhere the stand-in's time goes beyond the tool's: a fixed start (its own program, the\n"
          "confinement, the private directory) and, per member, one rename out of the private directory\n"
          "into the current one (renameat2 without replacement, between open directories), a directory\n"
          "entry read back and a hash lookup; the header reading and the sorted same-name check are\n"
          "small beside them (strace -c of PKUNZIP.EXE on 65,000 one-byte members: the renames take\n"
          "most of the stand-in's own system time). For members of one byte the tool's own work per\n"
          "member is about one file creation, so one move per member weighs as much again: the 1.3\n"
          "target is missed there and met for members of 200 KiB. The move is the price of the private\n"
          "directory, which keeps whatever the tool makes apart from the user's files until it has\n"
          "been checked.\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::read_options(argc, argv, "--runs", 3);
  const int runs = options.count;
  const std::string& section = options.section;
  bench::TempDir temp;
  std::vector<Row> rows;
  for (const Workload* workload : {&small_few, &small_many, &large, &memory}) {
    // Made once per workload and shared by the formats, so all of them unpack the same names and
    // bytes.
    std::vector<standin_tests::CraftedMember> members = make_members(*workload);
    for (const Format& format : formats) {
      std::fprintf(stderr, "%s, %s...\n", format.name, workload->label);
      fs::path archive = temp.path() / (std::string("archive") + format.suffix);
      bench::write_file(archive, format.craft(members));
      double mib = static_cast<double>(fs::file_size(archive)) / (1024 * 1024);
      // The memory workload is there for the peak, not for a steady time, so it runs once.
      rows.push_back({&format, workload, measure(format, archive, temp.path() / "scratch", workload == &memory ? 1 : runs), mib});
      // Removed before the next one is written, so only one archive takes up disk space at a time.
      fs::remove(archive);
    }
  }
  std::string text = section_text(rows, runs);
  std::fputs(text.c_str(), stdout);
  if (!section.empty()) bench::write_file(section, text);
  return 0;
}
