// Peak resident memory of codlgen itself in two rebuilds that differ only in the size of their
// largest member: 1 MiB and 256 MiB. The children are the fake program of the tests, which only
// copies files (the old members into the working directory, the new version of a changed member
// into "$$$.$$$", a stand-in archive), so that the runs stay short and codlgen's own reading,
// digesting and cleaning up is what the figure shows. The memory is VmHWM of codlgen's process,
// recorded by self_usage.so when it ends.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "summary.h"

namespace fs = std::filesystem;
using bench::die;

namespace {

// With LARGE.DAT each edition has 20 members. CHANGED must not exceed SMALL_MEMBERS, and the
// section's text spells out 16 KiB, so a new SMALL_SIZE has to be changed there too.
constexpr int SMALL_MEMBERS = 19;
constexpr size_t SMALL_SIZE = 16 << 10;
constexpr int CHANGED = 3;

// Repeats one 1 MiB block until size is reached, so the benchmark need not hold 256 MiB of text
// itself; the last write is cut to what is left.
void write_large(const fs::path& path, size_t size) {
  const std::string block = bench::generated_text(1 << 20, 99);
  std::ofstream out(path, std::ios::binary);
  for (size_t written = 0; written < size; written += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  if (!out) die("cannot write " + path.string());
}

std::string small_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "S%03d.TXT", i);
  return name;
}

// The two vectors grow together, so index i in both belongs to the same run.
struct Case {
  size_t largest;
  std::vector<long> peak_kib;
  std::vector<double> wall;
};

// The constructor lays out both editions, the package, the fakes and a stub archive once; run can
// then be called repeatedly on them. The directory root must outlive the object.
class FakeRebuild {
 public:
  FakeRebuild(const fs::path& root, size_t largest) : root_(root) {
    fs::path old_dir = root / "old", new_dir = root / "new", fakes = root / "fakes";
    fs::create_directories(old_dir);
    fs::create_directories(new_dir);
    fs::create_directories(fakes);
    std::string extract_script;
    for (int i = 0; i < SMALL_MEMBERS; ++i) {
      std::string text = bench::generated_text(SMALL_SIZE, static_cast<unsigned>(i));
      bench::write_file(old_dir / small_name(i), text);
      bench::write_file(new_dir / small_name(i), i < CHANGED ? bench::changed_text(text, i) : text);
      // Semicolons part the copy commands; LARGE.DAT comes last, without one. The sources lie in
      // old_dir, so the fake unpacker needs no real archive.
      extract_script += "copy " + (old_dir / small_name(i)).string() + " " + small_name(i) + ";";
    }
    write_large(old_dir / "LARGE.DAT", largest);
    // The same bytes in both editions make this a kept member, whatever its size.
    fs::copy_file(old_dir / "LARGE.DAT", new_dir / "LARGE.DAT");
    extract_script += "copy " + (old_dir / "LARGE.DAT").string() + " LARGE.DAT";
    digests_ = bench::make_package(CODLDIFF_BINARY, old_dir, new_dir, root / "package", "9612", "9701");

    // One binary goes under five names; scripts are set below for the three programs that an LZH
    // to ZIP rebuild needs.
    for (const char* name : {"LHA.EXE", "ARJ.EXE", "PKZIP.EXE", "PKUNZIP.EXE", "MENDO.EXE"}) {
      fs::copy_file(FAKE_PROGRAM_BINARY, fakes / name);
      fs::permissions(fakes / name, fs::perms::owner_all);
    }
    // This assignment replaces the whole map, so the scripts must be added after it.
    environment_ = bench::run_environment(digests_, fakes);
    environment_["FAKE_SCRIPT_LHA_EXE"] = extract_script;
    environment_["FAKE_SCRIPT_MENDO_EXE"] = "copy " + new_dir.string() + "/{1} {2}";
    environment_["FAKE_SCRIPT_PKZIP_EXE"] = "create {/2} packed";
    fs::create_directories(root / "archives");
    bench::write_file(root / "archives" / "CODL9612.LZH", "fake archive");
  }

  void run(Case& result) {
    fs::path start = root_ / "start";
    bench::unpack_package(root_ / "package", start);
    bench::MeasuredRun run = bench::run_codlgen_measured(
        start, {"lzh", "zip", (root_ / "archives").string()}, environment_, root_);
    // Tells something about this run provided that unpack_package left no CODL9701.ZIP in start
    // from the one before.
    if (!fs::exists(start / "CODL9701.ZIP")) die("codlgen made no new archive");
    result.peak_kib.push_back(run.self.peak_resident_kib);
    result.wall.push_back(run.finished.wall_seconds);
  }

 private:
  fs::path root_;
  std::map<std::string, std::string> digests_;
  std::map<std::string, std::string> environment_;
};

Spread kib_spread(const std::vector<long>& values) {
  return spread_of(std::vector<double>(values.begin(), values.end()));
}

void write_section(const std::vector<Case>& cases, int runs, const std::string& path) {
  std::ofstream out(path);
  out << "## Memory that stays flat\n\n"
         "Peak resident memory (VmHWM) of codlgen itself, not its children, in a rebuild of "
      << SMALL_MEMBERS << " members of\n16 KiB (" << CHANGED
      << " changed) and one kept member of the size below, with fake children that only copy\n"
         "files. "
      << runs << " runs each; median [min - max]. Targets: under 8 MiB in every run, the two\n"
         "cases within 256 KiB of each other.\n\n"
         "| largest member | peak resident memory | codlgen, wall |\n|---|---:|---:|\n";
  // Needs at least one run in the first case. The extremes are taken across both cases, so the
  // widest gap covers the difference between the sizes as well as the spread within one.
  long lowest = cases[0].peak_kib[0], highest = lowest;
  for (const Case& c : cases) {
    out << "| " << size_text(static_cast<int64_t>(c.largest)) << " | "
        << format_spread(kib_spread(c.peak_kib), 1, 0) << " KiB | "
        << format_spread(spread_of(c.wall), 1, 3) << " s |\n";
    for (long kib : c.peak_kib) {
      lowest = std::min(lowest, kib);
      highest = std::max(highest, kib);
    }
  }
  // Relies on the order in main, 1 MiB first: medians of 3000 and 3040 KiB would print 40, and a
  // negative figure means the larger member took less.
  double median_gap = kib_spread(cases[1].peak_kib).median - kib_spread(cases[0].peak_kib).median;
  out << "\nDifference of the medians (256 MiB less 1 MiB): " << median_gap
      << " KiB; widest gap between any two runs: " << (highest - lowest)
      << " KiB; highest of all runs: " << highest << " KiB (" << (highest < 8 * 1024 ? "under" : "NOT under")
      << " 8 MiB).\n";
}

}  // namespace

int main(int argc, char** argv) {
  const bench::Options options = bench::read_options(argc, argv, "--runs", 5);
  const int runs = options.count;
  const std::string& section = options.section;
  std::vector<Case> cases{{1u << 20, {}, {}}, {256u << 20, {}, {}}};
  // The reference keeps the figures in cases after the loop. Each case has its own temp, declared
  // before rebuild and so destroyed after it.
  for (Case& c : cases) {
    bench::TempDir temp;
    std::fprintf(stderr, "largest member %s: making the package...\n",
                 size_text(static_cast<int64_t>(c.largest)).c_str());
    FakeRebuild rebuild(temp.path(), c.largest);
    for (int i = 0; i < runs; ++i) {
      rebuild.run(c);
      std::fprintf(stderr, "  run %d: VmHWM %ld KiB, %.3f s\n", i + 1, c.peak_kib.back(), c.wall.back());
    }
  }
  // A missed target shows in the section's text; the exit status stays 0.
  if (!section.empty()) write_section(cases, runs, section);
  return 0;
}
