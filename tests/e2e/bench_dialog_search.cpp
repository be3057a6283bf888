// The folder walk with the real folder-location dialog (a progress repaint and a turn of
// message processing per folder) against the bare walk, over one tree of 20,000 folders.
// Prints both times and their ratio.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gamefolder/search.h"
#include "ui/Unit3.h"
#include "ui/toolkit/application.h"

namespace {

namespace fs = std::filesystem;

constexpr wchar_t kTree[] = L"C:\\qm-bench\\tree";
constexpr int kTop = 20;     // folders in the tree's root
constexpr int kMiddle = 20;  // in each of those
constexpr int kLeaves = 49;  // in each of those: 20 * (1 + 20 * (1 + 49)) = 20,020 folders
constexpr int kRounds = 5;

// The walk with nothing to show and no messages to handle.
class BareView final : public gamefolder::SearchView {
 public:
  void ShowProgress(const std::wstring&) override {}
  void ProcessMessages() override {}
  void SetSearching() override {}
  void SetIdle() override {}
  void ShowNotFound() override {}
  void Close() override {}
  bool CloseRequested() const override { return false; }
};

int MakeTree() {
  int folders = 0;
  for (int a = 0; a < kTop; ++a) {
    for (int b = 0; b < kMiddle; ++b) {
      for (int c = 0; c < kLeaves; ++c) {
        const fs::path leaf = fs::path(kTree) / (L"top" + std::to_wstring(a)) /
                              (L"middle" + std::to_wstring(b)) / (L"leaf" + std::to_wstring(c));
        fs::create_directories(leaf);
      }
    }
  }
  for (auto it = fs::recursive_directory_iterator(kTree); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_directory()) ++folders;
  }
  return folders;
}

// One walk of the tree, in seconds.
double TimeWalk(gamefolder::SearchView& view) {
  gamefolder::StopSearch = false;
  const auto start = std::chrono::steady_clock::now();
  gamefolder::SearchFolder(view, kTree);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int wmain() {
  const int folders = MakeTree();
  ui::Application app;
  TForm3& dialog = app.CreateForm<TForm3>();
  dialog.Show();
  app.ProcessMessages();

  // The two kinds of walk take turns, so that a change in the machine's load meets both; the
  // fastest walk of each kind counts.
  BareView bare;
  double bare_s = 1e9;
  double dialog_s = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    bare_s = std::min(bare_s, TimeWalk(bare));
    dialog_s = std::min(dialog_s, TimeWalk(dialog));
  }
  std::printf("folders walked:     %d\n", folders + 1);
  std::printf("bare walk:          %.3f s (%.1f us a folder)\n", bare_s, bare_s * 1e6 / folders);
  std::printf("walk in the dialog: %.3f s (%.1f us a folder)\n", dialog_s,
              dialog_s * 1e6 / folders);
  std::printf("ratio:              %.2f (goal: at most 1.50)\n", dialog_s / bare_s);
  return 0;
}
