// Times SearchFolder over a generated tree of some 21,000 folders with no marker file, its view
// doing nothing, against the bare FindFirstFileW walk of the same tree, alternately in one run,
// and prints the medians. The pass should take at most kGoal times the bare walk: what it adds
// per folder (the progress text, the two view calls, the marker comparison of each file name)
// must stay small beside listing the folder.
//
//   bench_search [repetitions]
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/win32/search_tree.h"
#include "bench/win32/timing.h"
#include "gamefolder/search.h"
#include "tests/support/win32/files.h"

namespace {

constexpr double kGoal = 1.2;
constexpr int kDefaultRepetitions = 5;

// Counts the folders entered, so that the pass is seen to walk the whole tree.
class CountingView final : public gamefolder::SearchView {
 public:
  std::size_t entered = 0;
  void ShowProgress(const std::wstring&) override { ++entered; }
  void ProcessMessages() override {}
  void SetSearching() override {}
  void SetIdle() override {}
  void ShowNotFound() override {}
  void Close() override {}
  bool StopRequested() const override { return false; }
  bool CloseRequested() const override { return false; }
};

int Run(int repetitions) {
  wchar_t temp[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp)) throw std::runtime_error("no temporary folder");
  const std::wstring root =
      std::wstring(temp) + L"qm-search-bench-" + std::to_wstring(GetCurrentProcessId());

  double start = bench::Seconds();
  const std::size_t folders = search_bench::MakeTree(root);
  const double made = bench::Seconds() - start;

  std::vector<double> walk, pass;
  std::size_t walked = 0, searched = 0;
  bool found = false;
  for (int i = 0; i <= repetitions; ++i) {  // round 0 warms the caches and is not counted
    start = bench::Seconds();
    walked = search_bench::BareWalk(root);
    const double walk_time = bench::Seconds() - start;

    CountingView view;
    gamefolder::FolderSearch search(view);
    start = bench::Seconds();
    search.SearchFolder(root);
    const double pass_time = bench::Seconds() - start;
    searched = view.entered;
    found = search.Found().has_value();

    if (i == 0) continue;
    walk.push_back(walk_time);
    pass.push_back(pass_time);
  }
  win32_test::RemoveTree(root);
  if (walked != folders + 1 || searched != walked || found) {
    throw std::runtime_error("the walks did not cover the tree");
  }

  const double walk_median = bench::Median(walk), pass_median = bench::Median(pass);
  std::printf("search over %zu folders with %zu files each (made in %.1f s), medians of %d\n",
              walked, search_bench::kFilesPerFolder, made, repetitions);
  std::printf("  bare FindFirstFileW walk  %8.1f ms  %6.2f us/folder\n", walk_median * 1e3,
              walk_median * 1e6 / static_cast<double>(walked));
  std::printf("  SearchFolder, idle view   %8.1f ms  %6.2f us/folder\n", pass_median * 1e3,
              pass_median * 1e6 / static_cast<double>(walked));
  const double ratio = pass_median / walk_median;
  std::printf("  pass / walk  %.3f (goal at most %.1f: %s)\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "not met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Main("bench_search", Run, argc, argv, kDefaultRepetitions);
}
