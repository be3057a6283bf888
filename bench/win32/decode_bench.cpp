// Times the shared decoder in the 32-bit build on the payloads it carries as resources, in
// memory into memory that is already there, as codec_bench does natively, and prints the best
// and the median speed of each.
//
//   bench_decode [repetitions]
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "bench/fixed_sink.h"
#include "bench/win32/timing.h"
#include "codec/decoder.h"
#include "codec/payload_list.h"
#include "win32/resource.h"

namespace {

constexpr int kDefaultRepetitions = 40;
constexpr wchar_t kLarge[] = L"LARGE";  // a large program, where the build found one

void Report(const wchar_t* name, std::span<const std::uint8_t> packed, int repetitions) {
  const auto state = std::make_unique<yp::DecoderState>();
  yp::SpanSource probe(packed.data(), packed.size());
  yp::Prime(*state, probe);
  bench::FixedSink sink(state->decoded_size);
  std::vector<double> seconds;
  for (int i = 0; i < repetitions; ++i) {
    seconds.push_back(bench::Time([&] {
      sink.Clear();
      yp::SpanSource source(packed.data(), packed.size());
      yp::Prime(*state, source);
      state->sink = &sink;
      if (yp::DecodePayload(*state) != yp::DecodeResult::Complete) {
        throw std::runtime_error("a payload does not decode");
      }
    }));
  }
  const double megabytes = static_cast<double>(sink.used()) / 1e6;
  std::printf("  %-6ls %9.1f MB %8.0f MB/s best %8.0f MB/s median\n", name, megabytes,
              megabytes / *std::min_element(seconds.begin(), seconds.end()),
              megabytes / bench::Median(seconds));
}

int Run(int repetitions) {
  std::printf("decode in memory, %d repetitions (MB/s of decoded data)\n", repetitions);
  for (const yp::Payload& p : yp::kPayloadList) {
    const auto packed = win32::FindRcData(p.resource);
    if (!packed) throw std::runtime_error("a payload resource is missing");
    Report(p.resource, *packed, repetitions);
  }
  if (const auto large = win32::FindRcData(kLarge)) Report(kLarge, *large, repetitions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Main("bench_decode", Run, argc, argv, kDefaultRepetitions);
}
