// A whole rebuild by codlgen with the real stand-ins against two floors: the same child programs
// run one after another by replay_children, in the same order, with the same arguments and current
// directories, and nothing else (the stand-ins' floor); and the host tools alone, run by raw_floor
// (the raw floor). A collection of 500 members (20 MiB) unless told, a fifth of them changed, LZH to
// ZIP unless told. Runs come in triples, the order inside a triple rotating, each in a fresh copy
// of the package.
//
//   whole_run_bench [--old TYPE] [--new TYPE] [--members N] [--runs N] [--section FILE]
//
// The section is one row of the whole-run table (write_results writes its head).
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

#include "archive_kinds.h"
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
                         const std::string& standins, const bench::ArchiveKind& old_kind,
                         const bench::ArchiveKind& new_kind) {
  std::string old_archive = upper(archive_dir.string() + "\\CODL9612." + old_kind.type);
  std::vector<std::string> unpack{"run", "-", standins + "/" + old_kind.unpacker,
                                  standins + "\\" + old_kind.unpacker};
  unpack.insert(unpack.end(), old_kind.unpack_words.begin(), old_kind.unpack_words.end());
  unpack.push_back(old_archive);
  std::string script = step({"mkdir", WORK_DIR}) + step({"cd", WORK_DIR}) + step(unpack);
  for (const IndexLine& line : lines) {
    if (line.marker != '*' || upper(line.name) == "CODLINGS.NDX") continue;
    script += step({"run", "/dev/null", standins + "/MENDO.EXE", "MENDO.EXE", line.name,
                    APPLIER_OUTPUT, "..\\" + line.name});
    script += step({"rename", APPLIER_OUTPUT, "../" + line.name});
  }
  script += step({"cd", ".."});
  std::vector<std::string> pack{"run", "-", standins + "/" + new_kind.packer, standins + "\\" + new_kind.packer};
  pack.insert(pack.end(), new_kind.pack_words.begin(), new_kind.pack_words.end());
  pack.push_back(".\\CODL9701." + new_kind.type);
  pack.push_back("@codlgen.rsp");
  script += step(pack);
  return script;
}

// The raw floor's two lists: the members rebuilt from deltas, and the files of the new archive as
// host paths (kept members in the working directory, spelled as on disk).
std::string changed_list(const std::vector<IndexLine>& lines) {
  std::string text;
  for (const IndexLine& line : lines)
    if (line.marker == '*' && upper(line.name) != "CODLINGS.NDX") text += line.name + "\n";
  return text;
}

std::string pack_list(const std::vector<IndexLine>& lines) {
  std::string text;
  for (const IndexLine& line : lines) {
    if (line.marker == '-' || line.marker == '|' || line.name.empty()) continue;
    bool in_start = line.marker == '*' || line.marker == '+';
    text += (in_start ? "" : std::string(WORK_DIR) + "/") + line.name + "\n";
  }
  return text;
}

struct Pair {
  double codlgen_wall = 0, floor_wall = 0, raw_wall = 0;
  double self_cpu = 0, children_cpu = 0, floor_cpu = 0, raw_cpu = 0;
  long peak_resident_kib = 0;
};

class WholeRun {
 public:
  WholeRun(const fs::path& root, const bench::Collection& collection, const fs::path& standins,
           const bench::ArchiveKind& old_kind, const bench::ArchiveKind& new_kind)
      : root_(root), collection_(collection), start_(root / "start"), old_kind_(old_kind), new_kind_(new_kind) {
    std::vector<IndexLine> lines = ndx_lines(collection.package_dir);
    bench::write_file(root / "floor.steps", floor_script(lines, collection.archive_dir, standins, old_kind, new_kind));
    bench::write_file(root / "changed.lst", changed_list(lines));
    bench::write_file(root / "pack.lst", pack_list(lines));
    new_archive_ = "CODL9701." + new_kind.type;
    response_ = response_file(lines);
    environment_ = bench::run_environment(collection.digests, standins);
  }

  // Returns codlgen's wall time and fills the usage figures of the pair.
  void run_codlgen(Pair& pair) {
    bench::unpack_package(collection_.package_dir, start_);
    bench::MeasuredRun run = bench::run_codlgen_measured(
        start_, {old_kind_.type, new_kind_.type, collection_.archive_dir.string()}, environment_, root_);
    if (!fs::exists(start_ / new_archive_)) die("codlgen made no new archive");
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
    if (!fs::exists(start_ / new_archive_)) die("the floor made no new archive");
    pair.floor_wall = run.wall_seconds;
    pair.floor_cpu = bench::cpu_seconds(run.usage);
  }

  void run_raw_floor(Pair& pair) {
    bench::unpack_package(collection_.package_dir, start_);
    std::map<std::string, std::string> environment{{"PATH", bench::host_path()}};
    bench::Finished run = bench::launch(
        {RAW_FLOOR_BINARY,
         {"raw_floor", old_kind_.type, new_kind_.type, collection_.old_archive.string(), new_archive_,
          (root_ / "changed.lst").string(), (root_ / "pack.lst").string()},
         start_, environment, "/dev/null", root_ / "raw.err"});
    if (run.exit_code != 0) die("the raw floor failed: " + bench::read_file(root_ / "raw.err"));
    if (!fs::exists(start_ / new_archive_)) die("the raw floor made no new archive");
    pair.raw_wall = run.wall_seconds;
    pair.raw_cpu = bench::cpu_seconds(run.usage);
  }

 private:
  fs::path root_;
  const bench::Collection& collection_;
  fs::path start_;
  const bench::ArchiveKind& old_kind_;
  const bench::ArchiveKind& new_kind_;
  std::string new_archive_;
  std::string response_;
  std::map<std::string, std::string> environment_;
};

template <class F>
Spread spread_over(const std::vector<Pair>& pairs, F value) {
  std::vector<double> values;
  for (const Pair& p : pairs) values.push_back(value(p));
  return spread_of(values);
}

// One row: the pair, its size, and the figures (median [min - max] where they spread).
void write_row(const std::vector<Pair>& pairs, const bench::CollectionShape& shape, const std::string& pair_name,
               const std::string& path) {
  auto median = [&](auto value) { return spread_over(pairs, value).median; };
  auto spread = [&](auto value, double scale, int decimals) {
    return format_spread(spread_over(pairs, value), scale, decimals);
  };
  double raw_ratio = median([](const Pair& p) { return p.codlgen_wall / p.raw_wall; });
  auto total_cpu = [](const Pair& p) { return p.self_cpu + p.children_cpu; };
  double raw_cpu_ratio = median([&](const Pair& p) { return total_cpu(p) / p.raw_cpu; });
  std::string verdict = "-";
  if (shape.members == 500)
    verdict = std::string("wall ") + (raw_ratio <= 1.10 ? "met" : "missed") + ", CPU " +
              (raw_cpu_ratio <= 1.10 ? "met" : "missed");
  char text[1400];
  std::snprintf(text, sizeof text, "| %s | %d / %zu MiB / %d | %zu | %.2f s | %.2f s | %.2f s | %s | %s | %s | %.2f s | %.2f s | %.2f s | %s | %s | %.1f ms | %.2f %% | %.2f MiB |\n",
                pair_name.c_str(), shape.members, shape.total_bytes >> 20, shape.changed, pairs.size(),
                median([](const Pair& p) { return p.codlgen_wall; }), median([](const Pair& p) { return p.floor_wall; }),
                median([](const Pair& p) { return p.raw_wall; }),
                spread([](const Pair& p) { return p.codlgen_wall / p.floor_wall; }, 1, 3).c_str(),
                spread([](const Pair& p) { return p.codlgen_wall / p.raw_wall; }, 1, 3).c_str(),
                verdict.c_str(),
                median(total_cpu), median([](const Pair& p) { return p.floor_cpu; }),
                median([](const Pair& p) { return p.raw_cpu; }),
                spread([&](const Pair& p) { return total_cpu(p) / p.floor_cpu; }, 1, 3).c_str(),
                spread([&](const Pair& p) { return total_cpu(p) / p.raw_cpu; }, 1, 3).c_str(),
                median([](const Pair& p) { return p.self_cpu; }) * 1e3,
                median([](const Pair& p) { return p.self_cpu / p.children_cpu; }) * 100,
                spread_over(pairs, [](const Pair& p) { return static_cast<double>(p.peak_resident_kib); }).max / 1024);
  std::ofstream(path) << text;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  std::string section;
  bench::CollectionShape shape;
  std::string new_type = "zip";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--section") == 0) section = argv[i + 1];
    else if (std::strcmp(argv[i], "--old") == 0) shape.old_type = argv[i + 1];
    else if (std::strcmp(argv[i], "--new") == 0) new_type = argv[i + 1];
    else if (std::strcmp(argv[i], "--members") == 0) shape.members = std::atoi(argv[i + 1]);
    else die(std::string("unknown option ") + argv[i]);
  }
  if (runs < 1 || shape.members < 5) die("--runs needs a positive number, --members at least 5");
  // The members keep the mean size of 500 members in 20 MiB; a fifth of them change.
  shape.total_bytes = (20u << 20) / 500 * static_cast<size_t>(shape.members);
  shape.changed = shape.members / 5;
  const bench::ArchiveKind& old_kind = bench::archive_kind(shape.old_type);
  const bench::ArchiveKind& new_kind = bench::archive_kind(new_type);
  bench::TempDir temp;
  std::fprintf(stderr, "making the collection and its package...\n");
  fs::path standins = bench::copy_standins(temp.path());
  bench::Collection collection = bench::make_collection(temp.path(), shape, CODLDIFF_BINARY, standins);
  WholeRun whole(temp.path(), collection, standins, old_kind, new_kind);
  Pair warm_up;
  whole.run_codlgen(warm_up);
  whole.run_floor(warm_up);
  whole.run_raw_floor(warm_up);
  std::vector<Pair> pairs(runs);
  for (int i = 0; i < runs; ++i) {
    Pair& p = pairs[i];
    // The order rotates, so that none of the three always runs first or last.
    for (int k = 0; k < 3; ++k) {
      switch ((i + k) % 3) {
        case 0: whole.run_codlgen(p); break;
        case 1: whole.run_floor(p); break;
        default: whole.run_raw_floor(p); break;
      }
    }
    std::fprintf(stderr, "run %d: codlgen %.3f s, stand-ins' floor %.3f s, raw floor %.3f s, over raw %.3f; CPU %.3f s, %.3f s, %.3f s; own CPU %.1f ms, VmHWM %ld KiB\n",
                 i + 1, p.codlgen_wall, p.floor_wall, p.raw_wall, p.codlgen_wall / p.raw_wall,
                 p.self_cpu + p.children_cpu, p.floor_cpu, p.raw_cpu, p.self_cpu * 1e3, p.peak_resident_kib);
  }
  std::string pair_name = old_kind.type + " -> " + new_kind.type;
  for (char& c : pair_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!section.empty()) write_row(pairs, shape, pair_name, section);
  return 0;
}
