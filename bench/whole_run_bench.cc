// A whole rebuild by codlgen with the real stand-ins against its floor: the same child programs
// run one after another by replay_children, in the same order, with the same arguments and current
// directories, and nothing else. A collection of 500 members (20 MiB), 100 of them changed, LZH to
// ZIP. Runs come in pairs, the order inside a pair alternating, each in a fresh copy of the package.
//
// codlgen's own CPU time and peak resident memory come from self_usage.so inside its process;
// the children's CPU time is what wait4 reports for codlgen (itself and every child it waited
// for) less codlgen's own.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "collection.h"
#include "harness.h"
#include "summary.h"

namespace fs = std::filesystem;
using bench::die;

namespace {

const char WORK_DIR[] = "$odl$.wrk";
const char APPLIER_OUTPUT[] = "$$$.$$$";

struct IndexLine {
  char marker;
  std::string name;  // as the index spells it
};

std::vector<IndexLine> ndx_lines(const fs::path& package) {
  std::ifstream in(package / "codlings.ndx", std::ios::binary);
  std::vector<IndexLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::string field = line.size() > 2 ? line.substr(2, 12) : "";
    field.erase(field.find_last_not_of(' ') + 1);
    lines.push_back({line.empty() ? ' ' : line[0], field});
  }
  return lines;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The response file codlgen writes: rebuilt and added members by their names, kept ones in the
// working directory, CR LF line ends.
std::string response_file(const std::vector<IndexLine>& lines) {
  std::string text;
  for (const IndexLine& line : lines) {
    if (line.marker == '-' || line.marker == '|' || line.name.empty()) continue;
    if (line.marker == '*' || line.marker == '+')
      text += line.name;
    else
      text += upper(std::string(WORK_DIR) + "\\" + line.name);
    text += "\r\n";
  }
  return text;
}

std::string step(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : "\t") + word;
  return line + "\n";
}

// The children of the rebuild in codlgen's order; the response file is written beforehand, as
// it is no child's work.
std::string floor_script(const std::vector<IndexLine>& lines, const fs::path& archive_dir,
                         const std::string& standins) {
  std::string lha = standins + "\\LHA.EXE";
  std::string old_archive = upper(archive_dir.string() + "\\CODL9612.LZH");
  std::string script = step({"mkdir", WORK_DIR}) + step({"cd", WORK_DIR}) +
                       step({"run", "-", standins + "/LHA.EXE", lha, "e", "-a1", old_archive});
  for (const IndexLine& line : lines) {
    if (line.marker != '*' || upper(line.name) == "CODLINGS.NDX") continue;
    script += step({"run", "/dev/null", standins + "/MENDO.EXE", "MENDO.EXE", line.name,
                    APPLIER_OUTPUT, "..\\" + line.name});
    script += step({"rename", APPLIER_OUTPUT, "../" + line.name});
  }
  script += step({"cd", ".."});
  script += step({"run", "-", standins + "/PKZIP.EXE", standins + "\\PKZIP.EXE", "-a",
                  ".\\CODL9701.ZIP", "@codlgen.rsp"});
  return script;
}

struct Pair {
  double codlgen_wall = 0, floor_wall = 0;
  double self_cpu = 0, children_cpu = 0, floor_cpu = 0;
  long peak_resident_kib = 0;
};

class WholeRun {
 public:
  WholeRun(const fs::path& root, const bench::Collection& collection, const fs::path& standins)
      : root_(root), collection_(collection), start_(root / "start") {
    std::vector<IndexLine> lines = ndx_lines(collection.package_dir);
    bench::write_file(root / "floor.steps", floor_script(lines, collection.archive_dir, standins));
    response_ = response_file(lines);
    environment_ = bench::digest_environment(collection.digests);
    environment_["PATH"] = standins.string() + ":" + bench::host_path();
  }

  // Returns codlgen's wall time and fills the usage figures of the pair.
  void run_codlgen(Pair& pair) {
    bench::unpack_package(collection_.package_dir, start_);
    bench::MeasuredRun run = bench::run_codlgen_measured(
        start_, {"lzh", "zip", collection_.archive_dir.string()}, environment_, root_);
    if (!fs::exists(start_ / "CODL9701.ZIP")) die("codlgen made no new archive");
    pair.codlgen_wall = run.finished.wall_seconds;
    pair.self_cpu = run.self.user_seconds + run.self.system_seconds;
    pair.children_cpu = bench::cpu_seconds(run.finished.usage) - pair.self_cpu;
    pair.peak_resident_kib = run.self.peak_resident_kib;
  }

  void run_floor(Pair& pair) {
    bench::unpack_package(collection_.package_dir, start_);
    bench::write_file(start_ / "codlgen.rsp", response_);
    bench::Finished run = bench::launch({REPLAY_BINARY,
                                         {"replay_children", (root_ / "floor.steps").string()},
                                         start_, environment_, "/dev/null", root_ / "floor.err"});
    if (run.exit_code != 0) die("the floor failed: " + bench::read_file(root_ / "floor.err"));
    if (!fs::exists(start_ / "CODL9701.ZIP")) die("the floor made no new archive");
    pair.floor_wall = run.wall_seconds;
    pair.floor_cpu = bench::cpu_seconds(run.usage);
  }

 private:
  fs::path root_;
  const bench::Collection& collection_;
  fs::path start_;
  std::string response_;
  std::map<std::string, std::string> environment_;
};

template <class F>
Spread spread_over(const std::vector<Pair>& pairs, F value) {
  std::vector<double> values;
  for (const Pair& p : pairs) values.push_back(value(p));
  return spread_of(values);
}

void write_section(const std::vector<Pair>& pairs, const bench::CollectionShape& shape,
                   const std::string& path) {
  std::ofstream out(path);
  auto row = [&](const char* what, Spread s, double scale, int decimals, const char* unit) {
    out << "| " << what << " | " << format_spread(s, scale, decimals) << " " << unit << " |\n";
  };
  out << "## Whole run\n\n"
      << shape.members << " members (" << (shape.total_bytes >> 20) << " MiB of text), "
      << shape.changed << " changed; `codlgen lzh zip` with the real stand-ins\n"
         "(lhasa, xdelta3 and zip underneath), against the floor: the same children in the same\n"
         "order, with the same arguments and directories, run by `replay_children` (exec, no shell),\n"
         "which also makes the working directory and renames each rebuilt member as codlgen does;\n"
         "the floor's response file is written before its clock starts, and its working directory\n"
         "is not removed. Both run in a fresh copy of the package, page cache warm, in pairs whose\n"
         "order alternates. codlgen is the test-settings build (digests from the environment) with\n"
         "self_usage.so loaded, which counts against it.\n"
      << pairs.size() << " pairs; median [min - max].\n\n"
      << "| figure | value |\n|---|---:|\n";
  row("codlgen, wall", spread_over(pairs, [](const Pair& p) { return p.codlgen_wall; }), 1, 3, "s");
  row("floor, wall", spread_over(pairs, [](const Pair& p) { return p.floor_wall; }), 1, 3, "s");
  row("codlgen / floor (target <= 1.05)",
      spread_over(pairs, [](const Pair& p) { return p.codlgen_wall / p.floor_wall; }), 1, 3, "x");
  row("time per member outside the children",
      spread_over(pairs, [&](const Pair& p) { return (p.codlgen_wall - p.floor_wall) / shape.members; }),
      1e3, 3, "ms");
  row("codlgen's own CPU (user + sys)", spread_over(pairs, [](const Pair& p) { return p.self_cpu; }),
      1e3, 1, "ms");
  row("codlgen's own CPU per member",
      spread_over(pairs, [&](const Pair& p) { return p.self_cpu / shape.members; }), 1e3, 3, "ms");
  row("its children's CPU", spread_over(pairs, [](const Pair& p) { return p.children_cpu; }), 1e3, 1, "ms");
  row("own CPU / children's CPU (target < 2%)",
      spread_over(pairs, [](const Pair& p) { return p.self_cpu / p.children_cpu; }), 100, 2, "%");
  row("floor's CPU (replay_children and the children)",
      spread_over(pairs, [](const Pair& p) { return p.floor_cpu; }), 1e3, 1, "ms");
  row("codlgen's peak resident memory (VmHWM)",
      spread_over(pairs, [](const Pair& p) { return static_cast<double>(p.peak_resident_kib); }),
      1.0 / 1024, 2, "MiB");
  double ratio = spread_over(pairs, [](const Pair& p) { return p.codlgen_wall / p.floor_wall; }).median;
  double cpu_share = spread_over(pairs, [](const Pair& p) { return p.self_cpu / p.children_cpu; }).median;
  double peak = spread_over(pairs, [](const Pair& p) { return static_cast<double>(p.peak_resident_kib); }).max;
  out << "\nTargets: run time within 1.05x of the floor: " << (ratio <= 1.05 ? "met" : "missed")
      << "; own CPU under 2% of the children's: " << (cpu_share < 0.02 ? "met" : "missed (see the notes)")
      << "; peak resident memory under 8 MiB: " << (peak < 8 * 1024 ? "met" : "missed") << ".\n";
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string section;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--section") == 0) section = argv[i + 1];
  }
  if (runs < 1) die("--runs needs a positive number");
  bench::TempDir temp;
  bench::CollectionShape shape;
  std::fprintf(stderr, "making the collection and its package...\n");
  // A PATH element and a backslash and "MENDO.EXE" must fit codlgen's 67-character candidate, so
  // the stand-ins run from the short temporary directory, wherever the build lies.
  fs::path standins = temp.path() / "bin";
  fs::create_directory(standins);
  for (const fs::directory_entry& entry : fs::directory_iterator(STANDINS_DIR))
    fs::copy_file(entry.path(), standins / entry.path().filename());
  bench::Collection collection = bench::make_collection(temp.path(), shape, CODLDIFF_BINARY, standins);
  WholeRun whole(temp.path(), collection, standins);
  Pair warm_up;
  whole.run_codlgen(warm_up);
  whole.run_floor(warm_up);
  std::vector<Pair> pairs(runs);
  for (int i = 0; i < runs; ++i) {
    if (i % 2 == 0) {
      whole.run_codlgen(pairs[i]);
      whole.run_floor(pairs[i]);
    } else {
      whole.run_floor(pairs[i]);
      whole.run_codlgen(pairs[i]);
    }
    const Pair& p = pairs[i];
    std::fprintf(stderr, "pair %d: codlgen %.3f s, floor %.3f s, ratio %.3f, own CPU %.1f ms, children %.1f ms, VmHWM %ld KiB\n",
                 i + 1, p.codlgen_wall, p.floor_wall, p.codlgen_wall / p.floor_wall,
                 p.self_cpu * 1e3, p.children_cpu * 1e3, p.peak_resident_kib);
  }
  if (!section.empty()) write_section(pairs, shape, section);
  return 0;
}
