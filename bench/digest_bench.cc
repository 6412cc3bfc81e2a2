// Throughput of the CRC and of the file digest, beside the two speeds that bound them on the same
// machine in the same run: copying the bytes in memory and reading them from the page cache
// through the same stream layer the digest reads with. With --section FILE it also writes a
// Markdown section with min, median and max of every repetition and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shared/scratch_buffer.h"
#include "index/crc16.h"
#include "index/crc16_paths.h"
#include "index/file_digest.h"
#include "platform/platform.h"
#include "summary.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t SMALLEST = 1 << 10;
constexpr int64_t LARGEST = 64 << 20;

std::vector<unsigned char> random_bytes(size_t count) {
  std::mt19937_64 generator(42);
  std::vector<unsigned char> bytes(count);
  for (size_t i = 0; i + 8 <= count; i += 8) {
    uint64_t word = generator();
    std::memcpy(&bytes[i], &word, 8);
  }
  return bytes;
}

const std::vector<unsigned char>& source_bytes() {
  static const std::vector<unsigned char> bytes = random_bytes(LARGEST);
  return bytes;
}

// One file per size in a private directory, written once and read once so that it is in the page
// cache before the first timed read.
class DataFiles {
 public:
  DataFiles() {
    std::string pattern = (fs::temp_directory_path() / "codlgen-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  ~DataFiles() { fs::remove_all(dir_); }

  const std::string& path_for(int64_t size) {
    auto found = paths_.find(size);
    if (found != paths_.end()) return found->second;
    std::string path = (dir_ / ("F" + std::to_string(size) + ".BIN")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(source_bytes().data()), size);
    read_whole(path.c_str());
    return paths_[size] = path;
  }

  static size_t read_whole(const char* path) {
    platform::Stream* stream = platform::open_stream(path, "rb");
    if (stream == nullptr) return 0;
    size_t total = 0, arrived;
    while ((arrived = platform::read_bytes(stream, scratch_buffer.data(), scratch_buffer.size())) > 0)
      total += arrived;
    platform::close_stream(stream);
    return total;
  }

 private:
  fs::path dir_;
  std::map<int64_t, std::string> paths_;
};

DataFiles& data_files() {
  static DataFiles files;
  return files;
}

void BM_memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<unsigned char> target(size, 1);
  for (auto _ : state) {
    std::memcpy(target.data(), source_bytes().data(), size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What file_digest does without the CRC: open, read in pieces of scratch_buffer, close.
void BM_read_file(benchmark::State& state) {
  const std::string& path = data_files().path_for(state.range(0));
  for (auto _ : state) {
    size_t total = DataFiles::read_whole(path.c_str());
    if (total != static_cast<size_t>(state.range(0))) state.SkipWithError("short read");
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// crc16_update on the path it chose for this processor.
void BM_crc16_update(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(crc16_update(0xFFFF, source_bytes().data(), size));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The eight-bytes-per-step tables, which any processor runs.
void BM_crc16_portable(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(crc16_update_on(CrcPath::portable, 0xFFFF, source_bytes().data(), size));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The loop crc16_update had before it took eight bytes per step, for comparison.
uint16_t crc16_bytewise(uint16_t crc, const unsigned char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    crc = static_cast<uint16_t>((crc << 8) ^ crc16_table[(crc >> 8) ^ bytes[i]]);
  return crc;
}

void BM_crc16_bytewise(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(crc16_bytewise(0xFFFF, source_bytes().data(), size));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void digest_files(benchmark::State& state) {
  const std::string& path = data_files().path_for(state.range(0));
  for (auto _ : state) {
    platform::Stream* stream = platform::open_stream(path.c_str(), "rb");
    const char* digest = stream ? file_digest(stream) : nullptr;
    if (digest == nullptr) state.SkipWithError("no digest");
    benchmark::DoNotOptimize(digest);
    if (stream) platform::close_stream(stream);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_file_digest(benchmark::State& state) { digest_files(state); }

// file_digest with crc16_update made to take the portable path.
void BM_file_digest_portable(benchmark::State& state) {
  const CrcPath chosen = crc_path_chosen();
  crc_use_path(CrcPath::portable);
  digest_files(state);
  crc_use_path(chosen);
}

void sizes(benchmark::internal::Benchmark* b) { b->RangeMultiplier(8)->Range(SMALLEST, LARGEST); }

BENCHMARK(BM_memcpy)->Apply(sizes);
BENCHMARK(BM_read_file)->Apply(sizes);
BENCHMARK(BM_crc16_update)->Apply(sizes);
BENCHMARK(BM_crc16_portable)->Apply(sizes);
BENCHMARK(BM_crc16_bytewise)->Apply(sizes);
BENCHMARK(BM_file_digest)->Apply(sizes);
BENCHMARK(BM_file_digest_portable)->Apply(sizes);

// Keeps the bytes per second of every repetition, by benchmark and size, besides printing as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::map<int64_t, std::vector<double>>> rates;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      int64_t size = std::stoll(run.run_name.args);
      rates[run.run_name.function_name][size].push_back(rate->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string gigabytes(const Spread& s) {
  return format_spread(s, 1e-9, 2);
}

// The ratio of two benchmarks per repetition pair (repetitions run one after another, so pair i
// of both ran close in time), as min, median and max.
Spread ratio_spread(const std::vector<double>& top, const std::vector<double>& bottom) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(top.size(), bottom.size()); ++i) ratios.push_back(top[i] / bottom[i]);
  return spread_of(ratios);
}

const char* const FAMILIES[] = {"BM_memcpy", "BM_read_file", "BM_crc16_update", "BM_crc16_portable",
                                "BM_crc16_bytewise", "BM_file_digest", "BM_file_digest_portable"};

const char* path_name(CrcPath path) {
  switch (path) {
    case CrcPath::folding512: return "folding on 512-bit registers (VPCLMULQDQ, AVX-512)";
    case CrcPath::folding128: return "folding on 128-bit registers (PCLMULQDQ)";
    case CrcPath::portable: break;
  }
  return "the portable eight-bytes-per-step tables (no carry-less multiplication)";
}

// True when every benchmark has figures for every size, as the section needs.
bool complete(const CollectingReporter& reporter) {
  for (const char* family : FAMILIES) {
    auto found = reporter.rates.find(family);
    if (found == reporter.rates.end() || found->second.count(LARGEST) == 0) return false;
    for (const auto& [size, unused] : reporter.rates.at(FAMILIES[0]))
      if (found->second.count(size) == 0) return false;
  }
  return true;
}

void write_section(const CollectingReporter& reporter, const std::string& path) {
  auto& r = reporter.rates;
  std::ofstream out(path);
  out << "## Digest throughput\n\n"
         "GB/s (10^9 bytes per second): median [min - max] over the repetitions. `read` opens the\n"
         "file, reads it through the stream layer in pieces of the 32 KiB scratch buffer and closes\n"
         "it, from the page cache; `file_digest` does the same and runs the CRC over the pieces;\n"
         "`crc16_update` runs over bytes in memory on the path chosen for this processor: "
      << path_name(crc_path_chosen())
      << ";\n`portable` is the eight-bytes-per-step path any processor runs, alone and under\n"
         "`file_digest (portable)`; `byte-wise` is the one-lookup-per-step loop.\n\n"
         "| size | memcpy | read | crc16_update | portable | byte-wise | file_digest | file_digest (portable) |\n"
         "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const auto& [size, unused] : r.at("BM_memcpy")) {
    out << "| " << size_text(size);
    for (const char* family : FAMILIES) out << " | " << gigabytes(spread_of(r.at(family).at(size)));
    out << " |\n";
  }
  out << "\nRatios, median [min - max] of the repetition pairs (target: file_digest at least 0.65 of\n"
         "the read speed at 64 MiB):\n\n"
         "| size | crc16_update / read | file_digest / read | file_digest (portable) / read | byte-wise / read |\n"
         "|---:|---:|---:|---:|---:|\n";
  for (const auto& [size, unused] : r.at("BM_memcpy")) {
    const auto& read = r.at("BM_read_file").at(size);
    out << "| " << size_text(size) << " | "
        << format_spread(ratio_spread(r.at("BM_crc16_update").at(size), read), 1, 2) << " | "
        << format_spread(ratio_spread(r.at("BM_file_digest").at(size), read), 1, 2) << " | "
        << format_spread(ratio_spread(r.at("BM_file_digest_portable").at(size), read), 1, 2) << " | "
        << format_spread(ratio_spread(r.at("BM_crc16_bytewise").at(size), read), 1, 2) << " |\n";
  }
  // Throughput is judged on the largest size, where opening and closing the file no longer count.
  const double crc_ratio = ratio_spread(r.at("BM_crc16_update").at(LARGEST), r.at("BM_read_file").at(LARGEST)).median;
  const double digest_ratio = ratio_spread(r.at("BM_file_digest").at(LARGEST), r.at("BM_read_file").at(LARGEST)).median;
  char verdict[320];
  std::snprintf(verdict, sizeof verdict,
                "\nAt 64 MiB: crc16_update runs at %.2f of the read speed, file_digest (read and CRC "
                "together) at %.2f; target 0.65: %s.\n",
                crc_ratio, digest_ratio, digest_ratio >= 0.65 ? "met" : "missed (see the notes)");
  out << verdict;
}

}  // namespace

int main(int argc, char** argv) {
  std::string section;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--section") == 0 && i + 1 < argc) {
      section = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;
  source_bytes();  // made before the clock runs, not inside the first timed loop
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (section.empty()) return 0;
  if (!complete(reporter)) {
    std::fprintf(stderr, "digest_bench: not every benchmark ran at every size; no section written\n");
    return 1;
  }
  write_section(reporter, section);
  return 0;
}
