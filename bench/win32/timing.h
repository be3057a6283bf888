// Timing for the benchmarks that run under Wine, where Google Benchmark is not at hand.
#pragma once

#include <vector>

namespace bench {

// Seconds on the performance counter.
double Seconds();

// Seconds that `run` takes.
template <typename Run>
double Time(Run&& run) {
  const double start = Seconds();
  run();
  return Seconds() - start;
}

double Median(std::vector<double> samples);

// The repetition count from a benchmark's command line: argv[1], or `fallback`.
int Repetitions(int argc, char** argv, int fallback);

}  // namespace bench
