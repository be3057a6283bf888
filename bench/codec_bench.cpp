// Decoding and packing throughput on the sample game files and on a large Windows program, side by
// side with LZ4's decompression and its HC level-9 compression of the same data and a plain
// memcpy, in one run. Prints the ratios at the end. The decoders run kDecodeRepetitions times
// each and the best run counts: on a shared machine the best is the figure that repeats, and
// with --benchmark_enable_random_interleaving=true (as make bench runs it) the two decoders take
// turns, so that a busy moment does not fall on one of them alone.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fixed_sink.h"
#include "codec/decoder.h"
#include "codec/packer.h"
#include "codec/payload_list.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shared by the registrations in main and the footer Finalize prints, so the stated number of runs
// is the one asked for.
constexpr int kDecodeRepetitions = 15;

// One file in the forms the benchmarks need, made once in main. The benchmarks hold plain pointers
// to these, so an Input must neither move nor change once they are registered.
struct Input {
  std::string name;
  Bytes data;
  Bytes packed;  // YP payload
  Bytes lz4;     // LZ4-HC level 9
};

// A file that cannot be opened gives an empty result and no exception; main takes empty to mean
// unreadable.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// The state and the sink are made once, outside the timed loop. The sink is exactly as large as
// the file: FixedSink checks no bounds, and DecodePayload writes in place only if the room covers
// all that is left of the file.
void Decode(benchmark::State& st, const Input* in) {
  auto state = std::make_unique<yp::DecoderState>();
  bench::FixedSink sink(in->data.size());
  for (auto _ : st) {
    sink.Clear();
    // A source is used up by reading, so each iteration starts a new one, and Prime sets the state
    // back to the start of the payload.
    yp::SpanSource source(in->packed.data(), in->packed.size());
    yp::Prime(*state, source);
    state->sink = &sink;
    // Complete only says that the size in the header was reached; comparing it with the original's
    // size catches a header that disagrees.
    if (yp::DecodePayload(*state) != yp::DecodeResult::Complete || sink.used() != in->data.size()) {
      st.SkipWithError("decode failed");
      break;
    }
  }
  // Counts decoded bytes, not packed ones, so that the speeds of both decoders and memcpy compare
  // directly. The library turns this into the bytes_per_second counter that RatioReporter reads.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in->data.size()));
}

void Lz4Decompress(benchmark::State& st, const Input* in) {
  Bytes out(in->data.size());
  for (auto _ : st) {
    const int n = LZ4_decompress_safe(
        reinterpret_cast<const char*>(in->lz4.data()), reinterpret_cast<char*>(out.data()),
        static_cast<int>(in->lz4.size()), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in->data.size()));
}

void Memcpy(benchmark::State& st, const Input* in) {
  Bytes out(in->data.size());
  for (auto _ : st) {
    std::memcpy(out.data(), in->data.data(), in->data.size());
    // Nothing reads the copy, so without this the compiler could drop the memcpy.
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in->data.size()));
}

// Making the returned buffer is part of the time here, while Lz4Hc9 reuses one made before its
// loop.
void Pack(benchmark::State& st, const Input* in) {
  for (auto _ : st) benchmark::DoNotOptimize(yp::Pack(in->data));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in->data.size()));
}

void Lz4Hc9(benchmark::State& st, const Input* in) {
  // The bound is LZ4's worst case, so incompressible data fits too.
  Bytes out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in->data.size()))));
  for (auto _ : st) {
    const int n = LZ4_compress_HC(
        reinterpret_cast<const char*>(in->data.data()), reinterpret_cast<char*>(out.data()),
        static_cast<int>(in->data.size()), static_cast<int>(out.size()), 9);
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * in->data.size()));
}

// Collects every run's throughput and prints, per file, how this codec compares with LZ4.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(const std::vector<Input>& inputs) : inputs_(inputs) {}

  // Keeps each benchmark's best run and shows the repeated ones by their median only.
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      // A benchmark run once has no aggregates and is shown as it is; of a repeated one only the
      // median passes.
      if (run.repetitions <= 1 || run.aggregate_name == "median") shown.push_back(run);
      // Aggregates such as the mean and the median are not runs and must not count towards the
      // best.
      if (run.run_type != Run::RT_Iteration) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      // The function name is the name as registered, without suffixes such as the repetition
      // count, so Finalize can look it up. A new entry starts at 0, which any real speed beats.
      double& best = speed_[run.run_name.function_name];
      best = std::max(best, static_cast<double>(it->second));
    }
    // The single runs of a repeated benchmark can arrive without their median, which leaves
    // nothing to show.
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %9s %9s %8s %9s %9s %8s %8s %8s\n", "file", "YP dec", "LZ4 dec", "ratio",
                "YP pack", "LZ4HC-9", "ratio", "YP size", "LZ4 size");
    // The prefixes must match the names registered in main. A decode at 900 MB/s against 1500 for
    // LZ4 prints 0.60x; a size of 25% means packed to a quarter.
    for (const Input& in : inputs_) {
      const double dec = Mbs("decode/" + in.name), lz4dec = Mbs("lz4_decompress/" + in.name);
      const double pack = Mbs("pack/" + in.name), hc = Mbs("lz4hc9_compress/" + in.name);
      std::printf(
          "%-16s %7.0fMB %7.0fMB %7.2fx %7.1fMB %7.1fMB %7.2fx %7.1f%% %7.1f%%\n", in.name.c_str(),
          dec, lz4dec, dec / lz4dec, pack, hc, pack / hc,
          100.0 * static_cast<double>(in.packed.size()) / static_cast<double>(in.data.size()),
          100.0 * static_cast<double>(in.lz4.size()) / static_cast<double>(in.data.size()));
    }
    std::printf(
        "(MB/s of decoded data, decoding the best of %d runs; ratio = this codec / LZ4; goal: "
        "decode >= 0.50x; packing, on all cores here, has its goal in bench/pack_vs_lz4.sh)\n",
        kDecodeRepetitions);
  }

 private:
  // In decimal megabytes: 2.5e9 bytes per second gives 2500. A benchmark that did not run, for
  // instance because a filter left it out, gives 0.
  double Mbs(const std::string& name) const {
    const auto it = speed_.find(name);
    return it == speed_.end() ? 0.0 : it->second / 1e6;
  }
  const std::vector<Input>& inputs_;
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> files;
  for (const yp::Payload& carried : yp::kPayloadList) {
    files.push_back(std::filesystem::path(QM_SAMPLES_DIR) / carried.file);
  }
  // The large program is optional and skipped when absent; a sample that is missing ends the run
  // below.
  if (std::filesystem::exists(QM_LARGE_EXE)) files.emplace_back(QM_LARGE_EXE);

  std::vector<Input> inputs;
  for (const auto& path : files) {
    Input in{path.filename().string(), ReadFile(path), {}, {}};
    if (in.data.empty()) {
      std::fprintf(stderr, "bench: cannot read %s\n", path.string().c_str());
      return 1;
    }
    in.packed = yp::Pack(in.data);
    in.lz4.resize(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(in.data.size()))));
    // The call is evaluated before the resize, so LZ4 still sees the full bound as its room; the
    // buffer is then cut to the size it returned.
    in.lz4.resize(static_cast<std::size_t>(LZ4_compress_HC(
        reinterpret_cast<const char*>(in.data.data()), reinterpret_cast<char*>(in.lz4.data()),
        static_cast<int>(in.data.size()), static_cast<int>(in.lz4.size()), 9)));
    inputs.push_back(std::move(in));
  }

  // Registration starts only when the vector is complete, since growing it would move the elements
  // that the pointers refer to.
  for (const Input& in : inputs) {
    benchmark::RegisterBenchmark(("decode/" + in.name).c_str(), Decode, &in)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kDecodeRepetitions);
    benchmark::RegisterBenchmark(("lz4_decompress/" + in.name).c_str(), Lz4Decompress, &in)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kDecodeRepetitions);
    benchmark::RegisterBenchmark(("memcpy/" + in.name).c_str(), Memcpy, &in)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kDecodeRepetitions);
  }
  // No repetitions are set here, so by default each packing benchmark reports a single run.
  for (const Input& in : inputs) {
    benchmark::RegisterBenchmark(("pack/" + in.name).c_str(), Pack, &in)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("lz4hc9_compress/" + in.name).c_str(), Lz4Hc9, &in)
        ->Unit(benchmark::kMillisecond);
  }

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(inputs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
