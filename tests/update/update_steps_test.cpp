// The update job stopped at each of its steps (the steps build, update/steps.h): the targets
// are whole at every step, and files held there as a virus scanner holds them are waited out,
// or end the update with the exact error and every target as it was; and an undo that cannot
// complete says so and leaves the journal, so that the next start finishes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/update/update_steps.h"
#include "tests/update/update_support.h"
#include "update/steps.h"
#include "update/update.h"
#include "win32/error.h"
#include "win32/handles.h"

using update::Step;

namespace {

std::function<void(Step, std::size_t)> on_step;

}  // namespace

void update::Reached(Step step, std::size_t file) {
  if (on_step) on_step(step, file);
}

update_test::OnStep::OnStep(std::function<void(Step, std::size_t)> action) {
  on_step = std::move(action);
}

update_test::OnStep::~OnStep() { on_step = nullptr; }

namespace {

using namespace update_test;
using namespace std::chrono_literals;
using update::kPayloadList;

constexpr wchar_t kJournal[] = L"quillmoor-update.journal";

// The holds a test takes at its steps, released by the end of the test.
class Holds {
 public:
  void Take(const std::wstring& path, std::chrono::milliseconds duration) {
    const std::lock_guard lock(mutex_);
    holds_.push_back(std::make_unique<Hold>(path, duration));
  }
  void ReleaseAll() {
    const std::lock_guard lock(mutex_);
    holds_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Hold>> holds_;
};

std::wstring Target(const TestFolder& folder, std::size_t file) {
  return folder / kPayloadList[file].file;
}

// Whether the target holds exactly its old content (absent for mg_data2.mbl) or its new one.
bool Whole(const TestFolder& folder, const Snapshot& before, std::size_t file) {
  const auto now = ReadWhole(Target(folder, file));
  const auto old = before.find(kPayloadList[file].file);
  if (old == before.end()) {
    if (!now) return true;
  } else if (now == old->second.bytes) {
    return true;
  }
  const auto original = Original(kPayloadList[file].resource);
  return now && std::equal(now->begin(), now->end(), original.begin(), original.end());
}

TEST(UpdateSteps, EveryTargetIsWholeAtEveryStep) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());
  std::mutex mutex;
  std::vector<std::pair<Step, std::size_t>> steps;
  OnStep check([&](Step step, std::size_t file) {
    const std::lock_guard lock(mutex);
    steps.emplace_back(step, file);
    if (step == Step::FileStaged) return;  // other files are still being written
    for (std::size_t i = 0; i < std::size(kPayloadList); ++i) {
      EXPECT_TRUE(Whole(folder, before, i))
          << "target " << i << " at step " << static_cast<int>(step) << "/" << file;
    }
    EXPECT_NE(GetFileAttributesW((folder / kJournal).c_str()), INVALID_FILE_ATTRIBUTES)
        << "no journal while targets change";
  });

  update::RunUpdate(folder.path());
  ExpectUpdated(folder.path(), before);

  // Every file staged before the journal; every backup made before the first target is
  // replaced; the commit point passed once the last is, the backups removed after it;
  // mg_data2.mbl, absent, has none.
  const auto at = [&](Step step, std::size_t file) {
    return std::find(steps.begin(), steps.end(), std::pair(step, file)) - steps.begin();
  };
  const auto journal = at(Step::JournalWritten, 0), committed = at(Step::Committed, 0);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_LT(at(Step::FileStaged, i), journal);
  EXPECT_EQ(at(Step::TargetReplaced, 3) + 1, committed);
  for (std::size_t i : {0, 2, 3}) {
    EXPECT_LT(journal, at(Step::BackupMade, i));
    EXPECT_LT(at(Step::BackupMade, i), at(Step::TargetReplaced, 0));
    EXPECT_LT(committed, at(Step::BackupRemoved, i));
  }
  EXPECT_EQ(steps.size(), 4u + 1u + 3u + 4u + 1u + 3u);
}

// A scanner's brief hold at any step: on a staged file before it is put in place, on a target
// about to be replaced, on a backup before it is removed.
TEST(UpdateSteps, BriefHoldsAreWaitedOut) {
  struct Case {
    const char* what;
    Step step;
    std::size_t file;
    const wchar_t* held;
  };
  const Case cases[] = {
      {"staged file", Step::JournalWritten, 0, L"mg_gra3.mbl.qmnew"},
      {"target about to be replaced", Step::TargetReplaced, 0, L"mg_gra3.mbl"},
      {"backup", Step::TargetReplaced, 3, L"mg_ogg2.mbl.qmold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder(L"C:\\");
    SeedGameFolder(folder.path());
    const Snapshot before = Take(folder.path());
    Holds holds;
    OnStep hold([&](Step step, std::size_t file) {
      if (step == c.step && file == c.file) holds.Take(folder / c.held, 1000ms);
    });
    update::RunUpdate(folder.path());
    ExpectUpdated(folder.path(), before);
  }
}

// A staged file held beyond the wait: its target cannot be replaced. The two put in place
// before it are put back, once the hold ends also the staged file is removed, and the error
// names the target with the system's code.
TEST(UpdateSteps, LastingHoldUndoesTheUpdateWithTheExactError) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());
  Holds holds;
  OnStep hold([&](Step step, std::size_t) {
    // Beyond the wait of the rename, within that of the undo's removal after it.
    if (step == Step::JournalWritten) holds.Take(folder / L"mg_gra3.mbl.qmnew", 4500ms);
  });
  unsigned long error = 0;
  EXPECT_EQ(Message([&] { update::RunUpdate(folder.path()); }, &error),
            CannotCreate(folder / L"mg_gra3.mbl"));
  EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Take(folder.path()), before);
}

// As above, with the target replaced first held too, for longer than the undo waits: the undo
// cannot complete. The error says so after its cause, the journal stays, and once the holds
// are gone the next start undoes the rest.
TEST(UpdateSteps, UndoThatCannotCompleteSaysSoAndTheNextStartFinishesIt) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot before = Take(folder.path());
  Holds holds;
  OnStep hold([&](Step step, std::size_t file) {
    if (step == Step::JournalWritten) holds.Take(folder / L"mg_gra3.mbl.qmnew", 4500ms);
    if (step == Step::TargetReplaced && file == 0) holds.Take(folder / L"quillmoor.exe", 60s);
  });
  EXPECT_EQ(Message([&] { update::RunUpdate(folder.path()); }),
            CannotCreate(folder / L"mg_gra3.mbl") +
                L"。変更したファイルを元に戻せませんでした。アップデーターをもう一度起動すると、"
                L"中断されたアップデートを完了するか取り消します");
  holds.ReleaseAll();
  EXPECT_NE(GetFileAttributesW((folder / kJournal).c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path()), update::Recovery::Undone);
  EXPECT_EQ(Take(folder.path()), before);
}

}  // namespace
