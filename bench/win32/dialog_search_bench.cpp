// Times SearchFolder with the real location dialog as its view (the progress text taken
// every folder; the label's repaint and a turn of message processing at the display's pace)
// against the bare FindFirstFileW walk, over the search benchmark's tree, alternately in one
// run, and prints the medians. The dialog's walk should take at most kGoal times the bare walk.
//
//   bench_dialog_search [repetitions]
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/win32/search_tree.h"
#include "bench/win32/timing.h"
#include "gamefolder/search.h"
#include "tests/support/win32/files.h"
#include "ui/location_dialog.h"
#include "ui/toolkit/application.h"

namespace {

constexpr double kGoal = 1.3;
constexpr int kDefaultRepetitions = 5;

int Run(int repetitions) {
  wchar_t temp[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, temp)) throw std::runtime_error("no temporary folder");
  const std::wstring root =
      std::wstring(temp) + L"qm-dialog-bench-" + std::to_wstring(GetCurrentProcessId());
  const std::size_t folders = search_bench::MakeTree(root);

  ui::Application app;
  ui::LocationDialog& dialog = app.CreateForm<ui::LocationDialog>();
  dialog.Show();
  app.ProcessMessages();

  std::vector<double> walk, pass;
  for (int i = 0; i <= repetitions; ++i) {  // round 0 warms the caches and is not counted
    const double walk_time = bench::Time([&] { search_bench::BareWalk(root); });
    gamefolder::FolderSearch search(dialog);
    const double pass_time = bench::Time([&] { search.SearchFolder(root); });
    if (i == 0) continue;
    walk.push_back(walk_time);
    pass.push_back(pass_time);
  }
  win32_test::RemoveTree(root);

  const double walk_median = bench::Median(walk), pass_median = bench::Median(pass);
  const double per_folder = 1e6 / static_cast<double>(folders + 1);
  std::printf("search with the dialog over %zu folders, medians of %d\n", folders + 1, repetitions);
  std::printf("  bare FindFirstFileW walk  %8.1f ms  %6.2f us/folder\n", walk_median * 1e3,
              walk_median * per_folder);
  std::printf("  SearchFolder in dialog    %8.1f ms  %6.2f us/folder\n", pass_median * 1e3,
              pass_median * per_folder);
  const double ratio = pass_median / walk_median;
  std::printf("  dialog / walk  %.3f (goal at most %.1f: %s)\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "not met");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Main("bench_dialog_search", Run, argc, argv, kDefaultRepetitions);
}
