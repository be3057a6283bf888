// Times the whole update of the four payloads into a game folder that already holds them,
// against copying the same four decoded files over their copies, alternately in one run, and
// prints the medians. The update flushes every new file to the disk before it puts any in
// place, so it is held against a copy that flushes each file too: it should take at most kGoal
// times that. A plain copy is timed as well, for what the flushes cost.
//
// The progress dots go to a file in the bench folder: where stderr is a terminal or a null
// device under Wine each dot costs tens of microseconds, and the updater, a window program,
// has no console for them on Windows.
//
//   bench_update [repetitions]
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/win32/timing.h"
#include "gamefolder/marker.h"
#include "tests/support/win32/files.h"
#include "update/update.h"
#include "win32/handles.h"

namespace {

constexpr double kGoal = 1.2;
constexpr int kDefaultRepetitions = 7;

void CopyDecoded(const std::wstring& from, const std::wstring& to, bool flush) {
  for (const update::Payload& p : update::kPayloadList) {
    const std::wstring target = to + p.file;
    if (!CopyFileW((from + p.file).c_str(), target.c_str(), FALSE)) {
      throw std::runtime_error("CopyFileW failed");
    }
    if (!flush) continue;
    const win32::File file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !FlushFileBuffers(file.get())) throw std::runtime_error("flushing a copy failed");
  }
}

// The update writes only into a folder that holds the game's marker file.
void PlantMarker(const std::wstring& folder) {
  const win32::File marker(CreateFileW((folder + gamefolder::kMarkerFile).c_str(), GENERIC_WRITE, 0,
                                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!marker) throw std::runtime_error("cannot plant the marker file");
}

int Run(int repetitions) {
  const std::wstring root =
      L"C:\\qm-update-bench-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  const std::wstring source = root + L"source\\", updated = root + L"update\\",
                     copied = root + L"copy\\", dots = root + L"dots.txt";
  for (const auto& folder : {root, source, updated, copied}) {
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  if (!_wfreopen(dots.c_str(), L"w", stderr)) throw std::runtime_error("cannot open dots file");
  PlantMarker(source);
  PlantMarker(updated);

  // The decoded files to copy from, and a first round of each so that every timed round
  // replaces existing files from warm caches.
  update::RunUpdate(source);
  update::RunUpdate(updated);
  CopyDecoded(source, copied, false);

  std::vector<double> update, copy, flushed_copy;
  for (int i = 0; i < repetitions; ++i) {
    update.push_back(bench::Time([&] { update::RunUpdate(updated); }));
    copy.push_back(bench::Time([&] { CopyDecoded(source, copied, false); }));
    flushed_copy.push_back(bench::Time([&] { CopyDecoded(source, copied, true); }));
  }
  std::fclose(stderr);
  win32_test::RemoveTree(root);

  const double update_median = bench::Median(update), copy_median = bench::Median(copy),
               flushed_median = bench::Median(flushed_copy);
  std::printf("update of 4 x 16 MiB - 1 bytes, medians of %d repetitions\n", repetitions);
  std::printf("  update (decode, hash, write, flush, put in place) %7.1f ms\n",
              update_median * 1e3);
  std::printf("  copy of the decoded files (CopyFileW)              %7.1f ms\n", copy_median * 1e3);
  std::printf("  copy, each copy then flushed                       %7.1f ms\n",
              flushed_median * 1e3);
  const double ratio = update_median / flushed_median;
  std::printf("  update / flushed copy  %.2f (goal at most %.1f: %s)\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "not met");
  std::printf("  update / copy          %.2f\n", update_median / copy_median);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::Main("bench_update", Run, argc, argv, kDefaultRepetitions);
}
