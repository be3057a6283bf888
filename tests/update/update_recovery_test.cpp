// What a start finds in the game folder after a job was cut off (the job built with its steps
// reported, cut where a test asks: the step throws, and nothing of the job's clean-up runs), and
// what it must leave: one version of the four files, the player's own files kept, nothing of the
// updater's left. The start carries this release's files or another release's (other payloads
// under the same file names).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/update/update_steps.h"
#include "tests/update/update_support.h"
#include "update/steps.h"
#include "update/update.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace {

using namespace update_test;
using namespace std::chrono_literals;
using update::Payload;
using update::Recovery;
using update::Step;

constexpr wchar_t kJournal[] = L"quillmoor-update.journal";

// This release is the updater's payload list; the next one carries other files under the same
// names (update_next_data.cmake), as the resources "NEXT_<resource>" (CMakeLists.txt).
const std::span<const Payload> kThisRelease = update::kPayloadList;
const std::array<std::wstring, std::size(update::kPayloadList)> kNextResources = [] {
  std::array<std::wstring, std::size(update::kPayloadList)> names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = L"NEXT_" + std::wstring(update::kPayloadList[i].resource);
  }
  return names;
}();
const std::array<Payload, std::size(update::kPayloadList)> kNextRelease = [] {
  std::array<Payload, std::size(update::kPayloadList)> list{};
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i] = {kNextResources[i].c_str(), update::kPayloadList[i].file};
  }
  return list;
}();

// Thrown at the step a test cuts the job at: no clean-up of the job's catches it.
struct Cut {};

// Runs `job` with a cut at `step` of `file`; whether it was cut there.
bool RunCut(const std::function<void()>& job, Step step, std::size_t file) {
  OnStep cut([&](Step reached, std::size_t at) {
    if (reached == step && at == file) throw Cut{};
  });
  try {
    job();
  } catch (const Cut&) {
    return true;
  }
  return false;
}

std::wstring Target(const TestFolder& folder, std::size_t i) {
  return folder / kThisRelease[i].file;
}

// ---- what happens to the folder between the cut and the start -------------------------------

void NoChange(const TestFolder&) {}

void ChangeAJournalByte(const TestFolder& folder) {
  auto journal = ReadWhole(folder / kJournal).value_or(Bytes{});
  ASSERT_FALSE(journal.empty());
  journal[journal.size() / 3] ^= 0x01;
  WriteWhole(folder / kJournal, {reinterpret_cast<const char*>(journal.data()), journal.size()});
}

void EmptyTheJournal(const TestFolder& folder) { WriteWhole(folder / kJournal, ""); }

void PlantGarbageJournal(const TestFolder& folder) {
  WriteWhole(folder / kJournal, "quillmoor-update journal 2\nstate finishing\nnot the rest\n");
}

void DamageTheLastStagedFile(const TestFolder& folder) {
  auto staged = ReadWhole(folder / L"mg_ogg2.mbl.qmnew").value_or(Bytes{});
  ASSERT_FALSE(staged.empty());
  staged[staged.size() / 2] ^= 0x01;
  WriteWhole(folder / L"mg_ogg2.mbl.qmnew",
             {reinterpret_cast<const char*>(staged.data()), staged.size()});
}

void RemoveTheLastStagedFile(const TestFolder& folder) {
  ASSERT_TRUE(DeleteFileW((folder / L"mg_ogg2.mbl.qmnew").c_str()));
}

std::string PlayersOwn(std::size_t i) {
  return "the player's own " + win32::WideToUtf8(kThisRelease[i].file);
}

// The player installs the game again: other files copied over the four.
void Reinstall(const TestFolder& folder) {
  for (std::size_t i = 0; i < kThisRelease.size(); ++i)
    WriteWhole(Target(folder, i), PlayersOwn(i));
}

// What a cut while the backup of mg_gra3.mbl was copied leaves: part of the file, under the
// name a backup is made at.
void PlantPartialBackup(const TestFolder& folder) {
  WriteWhole(folder / L"mg_gra3.mbl.qmpart", "old graph");
}

void RemoveTheMarker(const TestFolder& folder) {
  ASSERT_TRUE(DeleteFileW((folder / L"mg_data.mbl").c_str()));
}

// ---- what the start must leave --------------------------------------------------------------

enum class Left {
  Installed,  // every target as installed, before the job
  Updated,    // every target the job's new file
  Players,    // every target the player's own
  AsFound,    // nothing changed at all: the start did nothing
};

void ExpectLeft(const TestFolder& folder, const Snapshot& installed, const Snapshot& found,
                Left left) {
  const Snapshot now = Take(folder.path());
  if (left == Left::AsFound) {
    EXPECT_EQ(now, found);
    return;
  }
  if (left == Left::Installed) {
    EXPECT_EQ(now, installed);
    return;
  }
  for (std::size_t i = 0; i < kThisRelease.size(); ++i) {
    const auto bytes = ReadWhole(Target(folder, i));
    ASSERT_TRUE(bytes) << win32::WideToUtf8(kThisRelease[i].file) << " missing";
    if (left == Left::Players) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), PlayersOwn(i));
    } else {
      const auto original = Original(kThisRelease[i].resource);
      EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), original.begin(), original.end()))
          << win32::WideToUtf8(kThisRelease[i].file) << " is not the job's new file";
    }
  }
  Snapshot expected = installed;
  for (const Payload& p : kThisRelease) expected[p.file];
  EXPECT_EQ(Names(now), Names(expected)) << "the start left files of the updater's";
  EXPECT_EQ(now.at(L"save01.dat"), installed.at(L"save01.dat"));
}

struct StartState {
  const char* name;
  Step step;  // where the job is cut, at file `file`
  std::size_t file;
  void (*after)(const TestFolder&) = NoChange;
  // A first start, carrying this release, cut too, and what happens after it.
  std::optional<std::pair<Step, std::size_t>> recovery_cut = std::nullopt;
  void (*after_recovery)(const TestFolder&) = NoChange;
  bool next_release_starts = false;
  Recovery told;
  Left left;
};

void PrintTo(const StartState& state, std::ostream* out) { *out << state.name; }

// Cuts the job in a seeded game folder under `root` as `state` says, starts again, and checks what
// is left.
void CutAndStart(const wchar_t* root, const StartState& state) {
  TestFolder folder(root);
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());

  ASSERT_TRUE(RunCut([&] { update::RunUpdate(folder.path()); }, state.step, state.file))
      << "the job was not cut where asked";
  state.after(folder);
  if (state.recovery_cut) {
    ASSERT_TRUE(RunCut([&] { update::RecoverInterruptedUpdate(folder.path()); },
                       state.recovery_cut->first, state.recovery_cut->second))
        << "the first start was not cut where asked";
    state.after_recovery(folder);
  }
  const Snapshot found = Take(folder.path());

  const std::span<const Payload> starting =
      state.next_release_starts ? std::span<const Payload>(kNextRelease) : kThisRelease;
  EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path(), starting), state.told);
  ExpectLeft(folder, installed, found, state.left);
}

const StartState kStartStates[] = {
    // Before the journal: nothing had changed.
    StartState{.name = "Staged",
               .step = Step::FileStaged,
               .file = 3,
               .told = Recovery::NothingCutOff,
               .left = Left::Installed},
    StartState{.name = "StagedWithAGarbageJournal",
               .step = Step::FileStaged,
               .file = 3,
               .after = PlantGarbageJournal,
               .told = Recovery::NothingCutOff,
               .left = Left::Installed},
    // Before the commit point, the journal whole: completed from the staged files, which
    // any release checks against the journal.
    StartState{.name = "JournalWritten",
               .step = Step::JournalWritten,
               .file = 0,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "JournalWrittenOtherRelease",
               .step = Step::JournalWritten,
               .file = 0,
               .next_release_starts = true,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "BackupsMadeOtherRelease",
               .step = Step::BackupMade,
               .file = 3,
               .next_release_starts = true,
               .told = Recovery::Completed,
               .left = Left::Updated},
    // A damaged journal: cut while it was written, before any target changed. Only the
    // staged files and the journal go, and backups that are their targets' twins; no
    // backup is moved.
    StartState{.name = "JournalDamaged",
               .step = Step::JournalWritten,
               .file = 0,
               .after = ChangeAJournalByte,
               .told = Recovery::NothingCutOff,
               .left = Left::Installed},
    StartState{.name = "JournalEmpty",
               .step = Step::JournalWritten,
               .file = 0,
               .after = EmptyTheJournal,
               .told = Recovery::NothingCutOff,
               .left = Left::Installed},
    StartState{.name = "JournalDamagedWithBackups",
               .step = Step::BackupMade,
               .file = 3,
               .after = ChangeAJournalByte,
               .told = Recovery::NothingCutOff,
               .left = Left::Installed},
    // Two targets replaced, the last staged file gone or damaged: the same release stages
    // it again, another one cannot and undoes.
    StartState{.name = "StagedFileGone",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = RemoveTheLastStagedFile,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "StagedFileGoneOtherRelease",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = RemoveTheLastStagedFile,
               .next_release_starts = true,
               .told = Recovery::Undone,
               .left = Left::Installed},
    StartState{.name = "StagedFileDamaged",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = DamageTheLastStagedFile,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "StagedFileDamagedOtherRelease",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = DamageTheLastStagedFile,
               .next_release_starts = true,
               .told = Recovery::Undone,
               .left = Left::Installed},
    // The player installed the game again over a job: theirs are kept, the stale backups go.
    StartState{.name = "ReinstalledBeforeTheCommitPoint",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = Reinstall,
               .told = Recovery::NothingCutOff,
               .left = Left::Players},
    StartState{.name = "ReinstalledBeforeTheCommitPointOtherRelease",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = Reinstall,
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Players},
    // Every target in place: only finishing is left, and it changes no target.
    StartState{.name = "AllReplacedOtherRelease",
               .step = Step::TargetReplaced,
               .file = 3,
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Updated},
    // Past the commit point: never undone, whatever the start carries.
    StartState{.name = "CommittedOtherRelease",
               .step = Step::Committed,
               .file = 0,
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Updated},
    StartState{.name = "BackupRemovedOtherRelease",
               .step = Step::BackupRemoved,
               .file = 0,
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Updated},
    StartState{.name = "ReinstalledAfterTheCommitPoint",
               .step = Step::BackupRemoved,
               .file = 0,
               .after = Reinstall,
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Players},
    // A start cut off too, taken up by the next.
    StartState{.name = "CompletionCutOtherRelease",
               .step = Step::TargetReplaced,
               .file = 0,
               .recovery_cut = std::pair(Step::TargetReplaced, std::size_t{2}),
               .next_release_starts = true,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "CompletionCutAtTheCommitPointOtherRelease",
               .step = Step::TargetReplaced,
               .file = 0,
               .recovery_cut = std::pair(Step::Committed, std::size_t{0}),
               .next_release_starts = true,
               .told = Recovery::NothingCutOff,
               .left = Left::Updated},
    // A backup cut off while it was copied is never trusted: the completion makes its own,
    // and an undo after it puts the whole old file back.
    StartState{.name = "PartialBackup",
               .step = Step::BackupMade,
               .file = 0,
               .after = PlantPartialBackup,
               .told = Recovery::Completed,
               .left = Left::Updated},
    StartState{.name = "PartialBackupThenUndone",
               .step = Step::BackupMade,
               .file = 0,
               .after = PlantPartialBackup,
               .recovery_cut = std::pair(Step::TargetReplaced, std::size_t{2}),
               .after_recovery = RemoveTheLastStagedFile,
               .next_release_starts = true,
               .told = Recovery::Undone,
               .left = Left::Installed},
    // Not a game folder (any more): nothing is done.
    StartState{.name = "MarkerGone",
               .step = Step::TargetReplaced,
               .file = 1,
               .after = RemoveTheMarker,
               .told = Recovery::NothingCutOff,
               .left = Left::AsFound},
};

std::string RowName(const testing::TestParamInfo<StartState>& row) { return row.param.name; }

class StartAfterACut : public testing::TestWithParam<StartState> {};

TEST_P(StartAfterACut, LeavesOneVersionThePlayersFilesAndNothingOfItsOwn) {
  CutAndStart(L"C:\\", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Update, StartAfterACut, testing::ValuesIn(kStartStates), RowName);

// The same on a volume without hard links (FAT), where every backup is a copy: the drive that
// update_fat.sh prepares and names in QM_UPDATE_FAT_DRIVE.
class StartAfterACutWithoutHardLinks : public testing::TestWithParam<StartState> {
 protected:
  void SetUp() override {
    const DWORD length = GetEnvironmentVariableW(L"QM_UPDATE_FAT_DRIVE", drive_, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
      GTEST_SKIP() << "no FAT drive: run through update_fat.sh";
    ASSERT_NE(GetFileAttributesW(drive_), INVALID_FILE_ATTRIBUTES) << "the FAT drive is not there";
  }
  wchar_t drive_[MAX_PATH] = {};
};

TEST_P(StartAfterACutWithoutHardLinks, LeavesOneVersionThePlayersFilesAndNothingOfItsOwn) {
  CutAndStart(drive_, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Update, StartAfterACutWithoutHardLinks, testing::ValuesIn(kStartStates),
                         RowName);

TEST_F(StartAfterACutWithoutHardLinks, TheUpdateCopiesItsBackups) {
  TestFolder folder(drive_);
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());
  std::size_t backups = 0;
  {
    OnStep count([&](Step step, std::size_t i) {
      if (step != Step::BackupMade) return;
      ++backups;
      const auto backup = ReadWhole(Target(folder, i) + L".qmold");
      EXPECT_TRUE(backup && backup == installed.at(kThisRelease[i].file).bytes);
    });
    update::RunUpdate(folder.path());
  }
  EXPECT_EQ(backups, 3u);
  ExpectUpdated(folder.path(), installed);
}

std::wstring Busy(const TestFolder& folder) {
  return L"フォルダ " + folder.path() +
         L"\\ のファイルがほかのプログラムで使用されています。しばらく待ってから、アップデーター"
         L"をもう一度起動してください";
}

// A journal that cannot be read now is no verdict: nothing changes, the update is refused,
// and a later start that can read it takes the job up.
TEST(StartAfterACut, HeldJournalChangesNothingUntilALaterStart) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());
  ASSERT_TRUE(RunCut([&] { update::RunUpdate(folder.path()); }, Step::TargetReplaced, 1));
  const Snapshot found = Take(folder.path());
  {
    Hold hold(folder / kJournal, 60s);
    EXPECT_EQ(Message([&] { update::RecoverInterruptedUpdate(folder.path()); }), Busy(folder));
    EXPECT_EQ(Message([&] { update::RunUpdate(folder.path()); }), Busy(folder));
  }
  EXPECT_EQ(Take(folder.path()), found);
  EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path()), Recovery::Completed);
  ExpectLeft(folder, installed, found, Left::Updated);
}

// Past the commit point a hold only postpones the finishing: a backup held beyond the wait
// stays with the journal, a target held is never needed, and the next start finishes.
TEST(StartAfterACut, HoldsPastTheCommitPointOnlyPostponeTheFinishing) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());
  ASSERT_TRUE(RunCut([&] { update::RunUpdate(folder.path()); }, Step::BackupRemoved, 0));
  {
    Hold target(folder / L"mg_gra3.mbl", 60s);
    Hold backup(folder / L"mg_ogg2.mbl.qmold", 60s);
    EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path(), kNextRelease),
              Recovery::NothingCutOff);
    EXPECT_TRUE(ReadWhole(folder / kJournal)) << "the journal went before the backups";
  }
  const Snapshot found = Take(folder.path());
  EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path(), kNextRelease), Recovery::NothingCutOff);
  ExpectLeft(folder, installed, found, Left::Updated);
}

// A staged file held during its rename beyond every wait: nothing had changed, so the error is
// the cause alone, not that changes could not be undone; the next start tidies up quietly.
TEST(StartAfterACut, NothingChangedIsNeverACouldNotUndo) {
  TestFolder folder(L"C:\\");
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());
  std::optional<Hold> hold;
  {
    OnStep hold_first([&](Step step, std::size_t) {
      if (step == Step::JournalWritten) hold.emplace(folder / L"quillmoor.exe.qmnew", 60s);
    });
    EXPECT_EQ(Message([&] { update::RunUpdate(folder.path()); }),
              CannotCreate(folder / L"quillmoor.exe"));
  }
  hold.reset();
  EXPECT_EQ(update::RecoverInterruptedUpdate(folder.path()), Recovery::NothingCutOff);
  EXPECT_EQ(Take(folder.path()), installed);
}

// Fills the disk that holds `folder` to the last byte, with a file that goes with the object.
class Filler {
 public:
  explicit Filler(const std::wstring& folder) : path_(folder + L"\\filler") {
    const win32::File file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file);
    const std::vector<char> block(64 * 1024, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2) {
      DWORD written = 0;
      while (WriteFile(file.get(), block.data(), static_cast<DWORD>(size), &written, nullptr) &&
             written == size) {
      }
    }
  }
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;
  ~Filler() { DeleteFileW(path_.c_str()); }

 private:
  std::wstring path_;
};

// A disk that fills up after the check of the free space passed (another program wrote to it
// meanwhile): the error says the disk is full and names the file, and nothing has changed. R:
// is a disk with room for the files, prepared by update_full_disk.sh.
TEST(StartAfterACut, DiskFillsUpAfterTheCheck) {
  if (GetFileAttributesW(L"R:\\") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "drive R: is not prepared";
  }
  TestFolder folder(L"R:\\");
  SeedGameFolder(folder.path());
  const Snapshot installed = Take(folder.path());
  std::optional<Filler> filler;
  std::wstring message;
  unsigned long error = 0;
  {
    std::mutex mutex;
    OnStep fill([&](Step step, std::size_t) {
      const std::lock_guard lock(mutex);
      if (step == Step::FileStaged && !filler) filler.emplace(folder.path());
    });
    message = Message([&] { update::RunUpdate(folder.path()); }, &error);
  }
  filler.reset();
  const std::wstring prefix = L"ディスクがいっぱいになったため、ファイル " + folder.path() + L"\\";
  const std::wstring suffix =
      L" を書き込めませんでした。ディスクの空き容量を増やしてから、もう一度お試しください";
  EXPECT_TRUE(message.starts_with(prefix) && message.ends_with(suffix))
      << win32::WideToUtf8(message) << " (error " << error << ")";
  EXPECT_EQ(Take(folder.path()), installed);
}

// The game folder cannot be renamed, and so not swapped for a link, while a job works in it.
TEST(StartAfterACut, TheGameFolderCannotBeSwappedDuringTheJob) {
  TestFolder parent(L"C:\\");
  const std::wstring game = parent / L"game", moved = parent / L"moved";
  ASSERT_TRUE(CreateDirectoryW(game.c_str(), nullptr));
  SeedGameFolder(game);
  const Snapshot installed = Take(game);
  bool swapped = true;
  {
    OnStep swap([&](Step step, std::size_t) {
      if (step == Step::JournalWritten) swapped = MoveFileW(game.c_str(), moved.c_str());
    });
    update::RunUpdate(game);
  }
  EXPECT_FALSE(swapped);
  ExpectUpdated(game, installed);
}

}  // namespace
