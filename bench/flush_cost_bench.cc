// What the flushes cost a whole rebuild: codlgen with the real stand-ins on a collection of 500
// members (20 MiB), every member changed unless told (each rebuilt member is flushed), LZH to ZIP
// unless told, run in pairs: once as built, once with fsync made a no-op by flush_switch.so. The
// order inside a pair alternates; each run has a fresh copy of the package, and the file system
// is synced before it, so that no run pays for what the one before left unwritten. Besides the
// wall times of the pair (on a shared machine their spread may well exceed the cost), the time
// the flushing run spent inside its fsync calls, which is the cost without the noise.
//
//   flush_cost_bench [--old TYPE] [--new TYPE] [--changed N] [--runs N]
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_kinds.h"
#include "collection.h"
#include "harness.h"
#include "summary.h"

namespace fs = std::filesystem;
using bench::die;

namespace {

struct Timed {
  double wall_seconds = 0;
  long flushes = 0;
  double seconds_in_flushes = 0;
};

class FlushPair {
 public:
  FlushPair(const fs::path& root, const bench::Collection& collection, const fs::path& standins,
            const bench::ArchiveKind& old_kind, const bench::ArchiveKind& new_kind)
      : root_(root), collection_(collection), start_(root / "start"), old_kind_(old_kind), new_kind_(new_kind) {
    environment_ = bench::run_environment(collection.digests, standins);
    environment_["LD_PRELOAD"] = FLUSH_SWITCH_LIBRARY;
    environment_["CODLGEN_BENCH_FLUSH_COUNT"] = (root / "flushes").string();
  }

  Timed run(bool flushing) {
    bench::unpack_package(collection_.package_dir, start_);
    ::sync();
    std::map<std::string, std::string> environment = environment_;
    environment["CODLGEN_BENCH_FLUSH"] = flushing ? "pass" : "skip";
    fs::remove(root_ / "flushes");
    bench::Finished finished =
        bench::launch({CODLGEN_TEST_SETTINGS_BINARY,
                       {"codlgen", old_kind_.type, new_kind_.type, collection_.archive_dir.string()},
                       start_, environment, "/dev/null", root_ / "codlgen.err"});
    if (finished.exit_code != 0) die("codlgen failed: " + bench::read_file(root_ / "codlgen.err"));
    if (!fs::exists(start_ / ("CODL9701." + new_kind_.type))) die("codlgen made no new archive");
    if (!fs::exists(root_ / "flushes")) die("the flush count was not written");
    Timed timed{finished.wall_seconds};
    if (std::sscanf(bench::read_file(root_ / "flushes").c_str(), "%ld %lf", &timed.flushes,
                    &timed.seconds_in_flushes) != 2)
      die("the flush count is unreadable");
    return timed;
  }

 private:
  fs::path root_;
  const bench::Collection& collection_;
  fs::path start_;
  const bench::ArchiveKind& old_kind_;
  const bench::ArchiveKind& new_kind_;
  std::map<std::string, std::string> environment_;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  bench::CollectionShape shape;
  shape.changed = shape.members;
  std::string new_type = "zip";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--old") == 0) shape.old_type = argv[i + 1];
    else if (std::strcmp(argv[i], "--new") == 0) new_type = argv[i + 1];
    else if (std::strcmp(argv[i], "--changed") == 0) shape.changed = std::atoi(argv[i + 1]);
    else die(std::string("unknown option ") + argv[i]);
  }
  if (runs < 1 || shape.changed < 1 || shape.changed > shape.members)
    die("--runs needs a positive number, --changed one from 1 to 500");
  const bench::ArchiveKind& old_kind = bench::archive_kind(shape.old_type);
  const bench::ArchiveKind& new_kind = bench::archive_kind(new_type);
  bench::TempDir temp;
  std::fprintf(stderr, "making the collection and its package...\n");
  fs::path standins = bench::copy_standins(temp.path());
  bench::Collection collection = bench::make_collection(temp.path(), shape, CODLDIFF_BINARY, standins);
  FlushPair pair(temp.path(), collection, standins, old_kind, new_kind);
  pair.run(true);
  std::vector<double> with, without, cost, inside;
  long flushes = 0;
  for (int i = 0; i < runs; ++i) {
    bool flushing_first = i % 2 == 0;
    Timed first = pair.run(flushing_first);
    Timed second = pair.run(!flushing_first);
    const Timed& flushed = flushing_first ? first : second;
    const Timed& unflushed = flushing_first ? second : first;
    if (flushed.flushes != unflushed.flushes) die("the two runs of a pair made different calls");
    flushes = flushed.flushes;
    with.push_back(flushed.wall_seconds);
    without.push_back(unflushed.wall_seconds);
    cost.push_back(flushed.wall_seconds - unflushed.wall_seconds);
    inside.push_back(flushed.seconds_in_flushes);
    std::fprintf(stderr, "pair %d: flushed %.3f s, not flushed %.3f s, difference %.3f s, in %ld fsync calls %.3f s\n",
                 i + 1, flushed.wall_seconds, unflushed.wall_seconds, cost.back(), flushes, inside.back());
  }
  std::printf("%d members, %d changed, %s -> %s, %d pairs, %ld fsync calls a run\n", shape.members,
              shape.changed, old_kind.type.c_str(), new_kind.type.c_str(), runs, flushes);
  std::printf("flushed:     %s s\n", format_spread(spread_of(with), 1, 3).c_str());
  std::printf("not flushed: %s s\n", format_spread(spread_of(without), 1, 3).c_str());
  std::printf("difference:  %s s\n", format_spread(spread_of(cost), 1, 3).c_str());
  std::printf("in fsync:    %s s\n", format_spread(spread_of(inside), 1, 3).c_str());
  return 0;
}
