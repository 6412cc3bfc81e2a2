// Each stand-in against its host tool alone, on the same input, one after the other in rounds:
// unpacking an archive of 500 members, packing from a response file (kept members in the working
// directory, spelled in upper case in the list and in lower case on disk, as codlgen's response
// files and the unpacking tools make them; PKZIP.EXE also at 1,000 and 2,000 members, to show
// whether its cost grows with the count alone), and MENDO.EXE on 100 deltas, one member at a time,
// beside xdelta3 alone, beside a minimal wrapper that starts xdelta3 and waits (the floor of one
// more process) and beside the same wrapper with the stand-ins' confinement (the floor of one more
// confined process).
//
//   standins_bench [--rounds N] [--section FILE]
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archive_kinds.h"
#include "harness.h"
#include "summary.h"

namespace fs = std::filesystem;
using bench::die;

namespace {

const char WORK_DIR[] = "$odl$.wrk";

struct Row {
  std::string stand_in, host_tool, what;
  int members = 0;
  std::vector<double> stand_in_seconds, host_seconds;  // wall time, one per round
  std::vector<double> stand_in_cpu, host_cpu;          // user and system time, with children
  std::vector<double> wrapper_seconds, wrapper_cpu;    // MENDO.EXE's row: the minimal wrapper's
  std::vector<double> confined_seconds, confined_cpu;  // and the wrapper's with the confinement
};

Row make_row(const std::string& stand_in, const std::string& host_tool, const std::string& what, int members) {
  Row row;
  row.stand_in = stand_in;
  row.host_tool = host_tool;
  row.what = what;
  row.members = members;
  return row;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string member_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "M%04d.TXT", i);
  return name;
}

class Bench {
 public:
  explicit Bench(const fs::path& root) : root_(root), standins_(root / "bin") {
    fs::create_directory(standins_);
    for (const fs::directory_entry& entry : fs::directory_iterator(STANDINS_DIR))
      fs::copy_file(entry.path(), standins_ / entry.path().filename());
    environment_ = {{"PATH", standins_.string() + ":" + bench::host_path()}};
  }

  // start/$odl$.wrk/m0000.txt ... in lower case, 20 MiB in all, and the response file naming them.
  fs::path kept_members(int count) {
    fs::path start = root_ / ("pack-" + std::to_string(count));
    fs::create_directories(start / WORK_DIR);
    std::string response, host_list;
    size_t size = (20u << 20) / static_cast<size_t>(count);
    for (int i = 0; i < count; ++i) {
      bench::write_file(start / WORK_DIR / lower(member_name(i)), bench::generated_text(size, static_cast<unsigned>(i)));
      response += "$ODL$.WRK\\" + member_name(i) + "\r\n";
      host_list += std::string(WORK_DIR) + "/" + lower(member_name(i)) + "\n";
    }
    bench::write_file(start / "codlgen.rsp", response);
    bench::write_file(start / "host.lst", host_list);
    return start;
  }

  struct Cost {
    double wall = 0, cpu = 0;
    Cost& operator+=(const Cost& other) {
      wall += other.wall;
      cpu += other.cpu;
      return *this;
    }
  };

  Cost run(const fs::path& dir, const fs::path& program, const std::vector<std::string>& argv) {
    bench::Finished done = bench::launch({program, argv, dir, environment_, "/dev/null", root_ / "err"});
    if (done.exit_code != 0) die(argv[0] + " failed: " + bench::read_file(root_ / "err"));
    return {done.wall_seconds, bench::cpu_seconds(done.usage)};
  }

  static void add(Row& row, const Cost& stand_in, const Cost& host) {
    row.stand_in_seconds.push_back(stand_in.wall);
    row.stand_in_cpu.push_back(stand_in.cpu);
    row.host_seconds.push_back(host.wall);
    row.host_cpu.push_back(host.cpu);
  }

  fs::path program(const std::string& name) { return standins_ / name; }
  fs::path host(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin"})
      if (fs::exists(fs::path(dir) / name)) return fs::path(dir) / name;
    die("no " + name + " on this host");
  }

  // Packing: the stand-in from the response file, the host tool from the same files by host paths.
  void pack(Row& row, const bench::ArchiveKind& kind, const fs::path& start) {
    std::string archive = "NEW." + kind.type;
    fs::remove(start / archive);
    std::vector<std::string> words{kind.packer};
    words.insert(words.end(), kind.pack_words.begin(), kind.pack_words.end());
    words.push_back(".\\" + archive);
    words.push_back("@codlgen.rsp");
    Cost stand_in = run(start, program(kind.packer), words);
    fs::remove(start / archive);
    std::vector<std::string> names;
    std::ifstream list(start / "host.lst");
    for (std::string line; std::getline(list, line);) names.push_back(line);
    std::vector<std::string> host_words{kind.host_packer};
    for (const std::string& word : kind.host_pack_words(archive, "host.lst", names)) host_words.push_back(word);
    add(row, stand_in, run(start, host(kind.host_packer), host_words));
  }

  // Unpacking the archive into a fresh directory each time.
  void unpack(Row& row, const bench::ArchiveKind& kind, const fs::path& archive) {
    fs::path dir = root_ / "unpacked";
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::vector<std::string> words{kind.unpacker};
    words.insert(words.end(), kind.unpack_words.begin(), kind.unpack_words.end());
    words.push_back(archive.string());
    Cost stand_in = run(dir, program(kind.unpacker), words);
    fs::remove_all(dir);
    fs::create_directory(dir);
    std::vector<std::string> host_words{kind.host_unpacker};
    host_words.insert(host_words.end(), kind.host_unpack_words.begin(), kind.host_unpack_words.end());
    host_words.push_back(archive.string());
    add(row, stand_in, run(dir, host(kind.host_unpacker), host_words));
  }

  // The working directory of a rebuild: the old members as an unpacking tool may write them (in
  // lower case: lhasa does), and beside it the starting directory with the deltas, named as the
  // members are in the index. The deltas are made by xdelta3 itself.
  fs::path deltas(int count) {
    fs::path start = root_ / "deltas";
    fs::path work = start / WORK_DIR;
    fs::create_directories(work);
    for (int i = 0; i < count; ++i) {
      std::string old_text = bench::generated_text(40000, static_cast<unsigned>(i));
      std::string name = member_name(i);
      bench::write_file(work / lower(name), old_text);
      bench::write_file(start / "new", bench::changed_text(old_text, static_cast<unsigned>(i)));
      run(work, host("xdelta3"), {"xdelta3", "-e", "-q", "-s", lower(name), "../new", "../" + name});
    }
    fs::remove(start / "new");
    return work;
  }

  // Every delta applied once by MENDO.EXE, once by xdelta3 alone, once by xdelta3 under the
  // minimal wrapper and once under the wrapper with the stand-ins' confinement, the order of the
  // four rotating from delta to delta; the sums of the runs. MENDO.EXE is run as codlgen runs it,
  // in the working directory: the member by its name in the index, the output "$$$.$$$", the
  // delta "..\NAME". xdelta3 gets the host paths of the same files.
  void apply(Row& row, const fs::path& work, int count) {
    Cost with_stand_in, alone, wrapped, confined;
    const fs::path xdelta3 = host("xdelta3");
    const std::string output = "$$$.$$$";
    for (int i = 0; i < count; ++i) {
      std::string name = member_name(i);
      const std::vector<std::string> words{"xdelta3", "-d", "-q", "-D", "-R", "-s", lower(name), "../" + name, output};
      std::vector<std::string> wrapper_words{"minimal_wrapper", xdelta3.string()};
      wrapper_words.insert(wrapper_words.end(), words.begin(), words.end());
      std::vector<std::string> confined_words = wrapper_words;
      confined_words.insert(confined_words.begin() + 1, "--confined");
      for (int k = 0; k < 4; ++k) {
        fs::remove(work / output);
        switch ((i + k) % 4) {
          case 0: with_stand_in += run(work, program("MENDO.EXE"), {"MENDO.EXE", name, output, "..\\" + name}); break;
          case 1: alone += run(work, xdelta3, words); break;
          case 2: wrapped += run(work, MINIMAL_WRAPPER_BINARY, wrapper_words); break;
          default: confined += run(work, MINIMAL_WRAPPER_BINARY, confined_words); break;
        }
      }
    }
    fs::remove(work / output);
    add(row, with_stand_in, alone);
    row.wrapper_seconds.push_back(wrapped.wall);
    row.wrapper_cpu.push_back(wrapped.cpu);
    row.confined_seconds.push_back(confined.wall);
    row.confined_cpu.push_back(confined.cpu);
  }

  // The old archive of 500 members, packed by the host tool.
  fs::path archive_of(const bench::ArchiveKind& kind, const fs::path& start) {
    fs::path archive = root_ / ("OLD." + kind.type);
    std::vector<std::string> names;
    std::ifstream list(start / "host.lst");
    for (std::string line; std::getline(list, line);) names.push_back(line);
    std::vector<std::string> words{kind.host_packer};
    for (const std::string& word : kind.host_pack_words(archive.string(), "host.lst", names)) words.push_back(word);
    run(start, host(kind.host_packer), words);
    return archive;
  }

 private:
  fs::path root_, standins_;
  std::map<std::string, std::string> environment_;
};

std::vector<double> ratios(const Row& row) {
  std::vector<double> values;
  for (size_t i = 0; i < row.host_seconds.size(); ++i) values.push_back(row.stand_in_seconds[i] / row.host_seconds[i]);
  return values;
}

std::vector<double> extra_per_member(const Row& row) {
  std::vector<double> values;
  for (size_t i = 0; i < row.host_seconds.size(); ++i)
    values.push_back((row.stand_in_seconds[i] - row.host_seconds[i]) / row.members);
  return values;
}

std::vector<double> extra_cpu_per_member(const Row& row) {
  std::vector<double> values;
  for (size_t i = 0; i < row.host_cpu.size(); ++i) values.push_back((row.stand_in_cpu[i] - row.host_cpu[i]) / row.members);
  return values;
}

// Per round: MENDO.EXE's time over xdelta3 alone as a multiple of the minimal wrapper's.
std::vector<double> over_the_floor(const std::vector<double>& stand_in, const std::vector<double>& host,
                                   const std::vector<double>& wrapper) {
  std::vector<double> values;
  for (size_t i = 0; i < host.size(); ++i) values.push_back((stand_in[i] - host[i]) / (wrapper[i] - host[i]));
  return values;
}

// Per round: what one program costs per run beyond another.
std::vector<double> per_run_extra(const std::vector<double>& program, const std::vector<double>& other, int runs) {
  std::vector<double> values;
  for (size_t i = 0; i < other.size(); ++i) values.push_back((program[i] - other[i]) / runs);
  return values;
}

// MENDO.EXE, xdelta3 alone and the two wrappers: what each costs per run, what each adds to
// xdelta3, the target on the ratio of MENDO.EXE's addition to the minimal wrapper's, and how
// MENDO.EXE's excess over the minimal wrapper divides into the confinement and its own work.
void write_mendo_floor(std::ofstream& out, const Row& mendo, int rounds) {
  const double target = 1.3;
  const int runs = mendo.members;
  out << "\n### MENDO.EXE beside the floor of one more process\n\n"
         "The same "
      << runs << " deltas in every round (" << rounds
      << " rounds), each applied by MENDO.EXE, by xdelta3 alone, by xdelta3 under\n"
         "`minimal_wrapper` (a few lines of C, linked dynamically, that vfork and exec xdelta3 and wait) and\n"
         "under `minimal_wrapper --confined` (the same, with the confinement a stand-in gives its tool: a\n"
         "reaper of descendants, a Landlock rule set, the parent-death signal, a session of its own, no new\n"
         "privileges), the order of the four rotating from delta to delta. Per run: the round's sum over its\n"
         "runs, median [min - max] of the rounds. Over the floor: MENDO.EXE's extra time over xdelta3 as a\n"
         "multiple of the minimal wrapper's, per round.\n\n"
         "| program | wall per run | CPU per run | wall over xdelta3 | CPU over xdelta3 |\n"
         "|---|---:|---:|---:|---:|\n";
  struct Line {
    const char* name;
    const std::vector<double>& wall;
    const std::vector<double>& cpu;
  };
  for (const Line& line : {Line{"xdelta3 alone", mendo.host_seconds, mendo.host_cpu},
                           Line{"minimal_wrapper", mendo.wrapper_seconds, mendo.wrapper_cpu},
                           Line{"minimal_wrapper --confined", mendo.confined_seconds, mendo.confined_cpu},
                           Line{"MENDO.EXE", mendo.stand_in_seconds, mendo.stand_in_cpu}}) {
    out << "| " << line.name << " | " << format_spread(spread_of(line.wall), 1e3 / runs, 3) << " ms | "
        << format_spread(spread_of(line.cpu), 1e3 / runs, 3) << " ms | "
        << format_spread(spread_of(per_run_extra(line.wall, mendo.host_seconds, runs)), 1e3, 3) << " ms | "
        << format_spread(spread_of(per_run_extra(line.cpu, mendo.host_cpu, runs)), 1e3, 3) << " ms |\n";
  }
  Spread wall = spread_of(over_the_floor(mendo.stand_in_seconds, mendo.host_seconds, mendo.wrapper_seconds));
  Spread cpu = spread_of(over_the_floor(mendo.stand_in_cpu, mendo.host_cpu, mendo.wrapper_cpu));
  Spread confinement = spread_of(per_run_extra(mendo.confined_cpu, mendo.wrapper_cpu, runs));
  Spread own_work = spread_of(per_run_extra(mendo.stand_in_cpu, mendo.confined_cpu, runs));
  char verdict[800];
  std::snprintf(verdict, sizeof verdict,
                "\nTarget: MENDO.EXE's time over xdelta3 alone at most %.1f times the minimal wrapper's: CPU time "
                "%s, %s;\nwall time %s, %s. Of MENDO.EXE's CPU time beyond the minimal wrapper's, the confinement "
                "takes\n%s ms per run (the confined wrapper over the plain one) and MENDO.EXE's own work %s ms\n"
                "(MENDO.EXE over the confined wrapper).\n",
                target, format_spread(cpu, 1, 2).c_str(), cpu.median <= target ? "met" : "missed",
                format_spread(wall, 1, 2).c_str(), wall.median <= target ? "met" : "missed",
                format_spread(confinement, 1e3, 3).c_str(), format_spread(own_work, 1e3, 3).c_str());
  out << verdict;
}

void write_section(const std::vector<Row>& rows, int rounds, const std::string& path) {
  std::ofstream out(path);
  out << "## The stand-ins over their host tools\n\n"
         "Each stand-in and its host tool alone on the same input, one after the other, "
      << rounds << " rounds;\nmedian [min - max] of the rounds. Packing takes kept members from the working\n"
         "directory, named in upper case by the response file (\"$ODL$.WRK\\\\M0000.TXT\") and in lower case\n"
         "on disk, 20 MiB in all; the host tool gets the files by their host paths. MENDO.EXE: the sum\n"
         "of 100 runs, one delta each (40 kB members), against the same 100 runs of xdelta3; it runs as\n"
         "codlgen runs it, in a working directory of 100 members in lower case (as lhasa writes them),\n"
         "given the member's name in upper case, \"$$$.$$$\" and \"..\\\\NAME\", so that it reads that\n"
         "directory once to find the member.\n\n"
         "Wall time; CPU time (user and system, the stand-in's with its host tool's) is the steadier\n"
         "measure of what a stand-in adds on a loaded machine.\n\n"
         "| stand-in | host tool | work | stand-in | host tool | stand-in / host tool | extra per member | extra CPU per member |\n"
         "|---|---|---|---:|---:|---:|---:|---:|\n";
  for (const Row& row : rows) {
    out << "| " << row.stand_in << " | " << row.host_tool << " | " << row.what << " | "
        << format_spread(spread_of(row.stand_in_seconds), 1e3, 1) << " ms | "
        << format_spread(spread_of(row.host_seconds), 1e3, 1) << " ms | "
        << format_spread(spread_of(ratios(row)), 1, 2) << " x | "
        << format_spread(spread_of(extra_per_member(row)), 1e3, 3) << " ms | "
        << format_spread(spread_of(extra_cpu_per_member(row)), 1e3, 3) << " ms |\n";
  }
  auto find = [&](const std::string& stand_in, int members) -> const Row& {
    for (const Row& row : rows)
      if (row.stand_in == stand_in && row.members == members && row.what.rfind("pack", 0) == 0) return row;
    for (const Row& row : rows)
      if (row.stand_in == stand_in && row.members == members) return row;
    die("no row for " + stand_in);
  };
  double mendo = spread_of(extra_per_member(find("MENDO.EXE", 100))).median * 1e3;
  double mendo_cpu = spread_of(extra_cpu_per_member(find("MENDO.EXE", 100))).median * 1e3;
  double pkzip = spread_of(ratios(find("PKZIP.EXE", 2000))).median;
  double per_member_500 = spread_of(extra_per_member(find("PKZIP.EXE", 500))).median * 1e3;
  double per_member_2000 = spread_of(extra_per_member(find("PKZIP.EXE", 2000))).median * 1e3;
  // Linear: the stand-in's extra time per member does not grow with the count of members (a
  // cost with the square of the count would make it four times as large at 2,000 as at 500).
  bool linear = per_member_2000 <= std::max(1.5 * per_member_500, 0.05);
  char verdict[700];
  std::snprintf(verdict, sizeof verdict,
                "\nTargets: MENDO.EXE at most 1 ms per member over xdelta3 alone: %.3f ms, %s (CPU time: %.3f ms).\n"
                "PKZIP.EXE at most 1.2x zip alone with 2,000 kept members: %.2fx, %s. Linear in the member count:\n"
                "its extra time per member is %.3f ms at 500 members and %.3f ms at 2,000: %s.\n",
                mendo, mendo <= 1.0 ? "met" : "missed", mendo_cpu, pkzip, pkzip <= 1.2 ? "met" : "missed",
                per_member_500, per_member_2000, linear ? "met" : "missed");
  out << verdict;
  write_mendo_floor(out, find("MENDO.EXE", 100), rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::read_options(argc, argv, "--rounds", 5);
  const int rounds = options.count;
  bench::TempDir temp;
  Bench bench(temp.path());
  std::fprintf(stderr, "making the members, archives and deltas...\n");
  fs::path start_500 = bench.kept_members(500);
  std::vector<fs::path> pack_dirs{start_500, bench.kept_members(1000), bench.kept_members(2000)};
  fs::path deltas = bench.deltas(100);

  std::vector<Row> rows;
  std::vector<fs::path> archives;
  for (const char* type : {"lzh", "zip", "arj"}) {
    const bench::ArchiveKind& kind = bench::archive_kind(type);
    rows.push_back(make_row(kind.unpacker, kind.host_unpacker, "unpack 500 members", 500));
    archives.push_back(bench.archive_of(kind, start_500));
  }
  for (const char* type : {"lzh", "zip", "arj"}) {
    const bench::ArchiveKind& kind = bench::archive_kind(type);
    rows.push_back(make_row(kind.packer, kind.host_packer, "pack 500 kept members", 500));
  }
  const bench::ArchiveKind& zip = bench::archive_kind("zip");
  rows.push_back(make_row(zip.packer, zip.host_packer, "pack 1,000 kept members", 1000));
  rows.push_back(make_row(zip.packer, zip.host_packer, "pack 2,000 kept members", 2000));
  rows.push_back(make_row("MENDO.EXE", "xdelta3", "apply 100 deltas, one run each", 100));

  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    int r = 0;
    for (const char* type : {"lzh", "zip", "arj"}) {
      bench.unpack(rows[r], bench::archive_kind(type), archives[r]);
      ++r;
    }
    for (const char* type : {"lzh", "zip", "arj"}) bench.pack(rows[r++], bench::archive_kind(type), start_500);
    bench.pack(rows[r++], zip, pack_dirs[1]);
    bench.pack(rows[r++], zip, pack_dirs[2]);
    bench.apply(rows[r++], deltas, 100);
  }
  for (const Row& row : rows)
    std::fprintf(stderr, "%s (%s): %.1f ms against %s %.1f ms\n", row.stand_in.c_str(), row.what.c_str(),
                 spread_of(row.stand_in_seconds).median * 1e3, row.host_tool.c_str(),
                 spread_of(row.host_seconds).median * 1e3);
  if (!options.section.empty()) write_section(rows, rounds, options.section);
  return 0;
}
