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

// A benchmark's main: runs `run` with the repetition count from the command line (argv[1], or
// `fallback`) and returns its exit code; an exception is printed under `name` and gives 1.
int Main(const char* name, int (*run)(int repetitions), int argc, char** argv, int fallback);

}  // namespace bench
