/*
 * Reads the performance counter, condenses samples into a median and gives the benchmarks their
 * common main.
 */
#include "bench/win32/timing.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace bench {

double Seconds() {
  // Asked for once, as the frequency stays fixed while the system runs.
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t mid = samples.size() / 2;
  // {1, 2, 4, 9} gives 3; samples must not be empty.
  return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

int Main(const char* name, int (*run)(int repetitions), int argc, char** argv, int fallback) {
  try {
    // atoi gives 0 for text, which becomes 1.
    return run(argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback);
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace bench
