// An update cut off at each step of its job, then the real updater started again: after the
// cut every target is the whole old or the whole new file; after the second start all four are
// one version (the new one wherever the job can be completed), the player has been told when a
// target changed and only then, and nothing of the updater's is left. The job is cut by
// cut_update, the same job built with its steps reported, or by cut_update_next, which carries
// other files as the next release would; the driver carries both, reads this release's new
// files from the updater and carries the next release's (test files of its own).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "codec/payload_list.h"
#include "tests/e2e/cut_update.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/updater.h"
#include "update/steps.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_test;
using update::Step;

constexpr wchar_t kCutUpdate[] = L"C:\\qm-e2e\\cut_update.exe";
constexpr wchar_t kCutUpdateNext[] = L"C:\\qm-e2e\\cut_update_next.exe";
constexpr wchar_t kGameName[] = L"cut";
const std::wstring kGame = std::wstring(kGames) + L"\\" + kGameName;
constexpr wchar_t kJournal[] = L"quillmoor-update.journal";
constexpr wchar_t kCompleted[] = L"前回中断されたアップデートを完了しました";
constexpr wchar_t kUndone[] = L"前回中断されたアップデートを取り消しました";

// The installed game has an older version of every target but this one.
constexpr wchar_t kLacking[] = L"mg_data2.mbl";

bool InstalledBefore(const yp::Payload& t) { return std::wstring_view(t.file) != kLacking; }

std::string Resource(const wchar_t* name) {
  HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(data, SizeofResource(nullptr, found));
}

// The four files of this release, or of the next.
Contents UpdatedBy(bool next) {
  if (!next) return Updated();
  Contents contents{{L"mg_data.mbl", kMarkerContent}};
  for (const yp::Payload& t : yp::kPayloadList) {
    contents[t.file] = Resource((L"NEXT_" + std::wstring(t.resource) + L"_ORIGINAL").c_str());
  }
  return contents;
}

// Runs cut_update (or cut_update_next) on the game folder, cut at `step` of `file`; its exit
// code.
std::optional<DWORD> RunCut(const wchar_t* mode, Step step, std::size_t file, bool next = false) {
  const wchar_t* exe = next ? kCutUpdateNext : kCutUpdate;
  const std::wstring at = std::to_wstring(static_cast<int>(step)) + L" " + std::to_wstring(file);
  SetEnvironmentVariableW(cut_update::kCutAtVariable, at.c_str());
  std::wstring command = L"\"" + std::wstring(exe) + L"\" " + mode + L" \"" + kGame + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE,
                                      CREATE_NO_WINDOW, nullptr, kWork, &si, &pi);
  SetEnvironmentVariableW(cut_update::kCutAtVariable, nullptr);
  if (!started) return std::nullopt;
  std::optional<DWORD> code;
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) {
    DWORD exit_code = 0;
    GetExitCodeProcess(pi.hProcess, &exit_code);
    code = exit_code;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

void ExpectEveryTargetWhole(const fs::path& game, bool next) {
  const Contents now = ContentsOf(game);
  const Contents updated = UpdatedBy(next);
  for (const yp::Payload& t : yp::kPayloadList) {
    const auto found = now.find(t.file);
    if (found == now.end()) {
      EXPECT_FALSE(InstalledBefore(t)) << fs::path(t.file) << " missing after the cut";
      continue;
    }
    EXPECT_TRUE(found->second == updated.at(t.file) ||
                (InstalledBefore(t) && found->second == OldContent(t.file)))
        << fs::path(t.file) << " is neither the old file nor the new one after the cut";
  }
}

// What happens to the folder after the cut, before the second start.
void NoChange(const fs::path&) {}

void CutJournalShort(const fs::path& game) {
  const std::string journal = ReadWhole(game / kJournal).value_or("");
  ASSERT_FALSE(journal.empty());
  WriteWhole(game / kJournal, journal.substr(0, journal.size() / 2));
}

void ChangeAJournalByte(const fs::path& game) {
  std::string journal = ReadWhole(game / kJournal).value_or("");
  ASSERT_FALSE(journal.empty());
  journal[journal.size() / 3] ^= 0x01;
  WriteWhole(game / kJournal, journal);
}

void DamageTheLastStagedFile(const fs::path& game) {
  std::string staged = ReadWhole(game / L"mg_ogg2.mbl.qmnew").value_or("");
  ASSERT_FALSE(staged.empty());
  staged[staged.size() / 2] ^= 0x01;
  WriteWhole(game / L"mg_ogg2.mbl.qmnew", staged);
}

void RemoveTheLastStagedFile(const fs::path& game) {
  ASSERT_TRUE(fs::remove(game / L"mg_ogg2.mbl.qmnew"));
}

struct Cut {
  const char* name;
  Step step;
  std::size_t file;
  void (*after)(const fs::path& game) = NoChange;
  // Where a recovery run of cut_update is cut next, before the updater starts again.
  std::optional<std::pair<Step, std::size_t>> recovery_cut = std::nullopt;
  const wchar_t* told = nullptr;  // the information message of the second start, if any
  bool updated = false;           // the files at the end: new, or as installed
  bool next = false;              // the job is the next release's (cut_update_next)
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class CutOff : public testing::TestWithParam<Cut> {
 protected:
  static void SetUpTestSuite() {
    // The build folder is out of Wine's reach: the driver carries cut_update.
    WriteWhole(kCutUpdate, Resource(L"CUT_UPDATE"));
    WriteWhole(kCutUpdateNext, Resource(L"CUT_UPDATE_NEXT"));
  }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() { CleanUp({kGame}); }
};

TEST_P(CutOff, TheNextStartLeavesOneVersionAndNothingOfItsOwn) {
  const Cut& cut = GetParam();
  const fs::path game = InstallGame(kGameName, kLacking);
  ASSERT_TRUE(SetSetting(game.wstring() + L"\\"));

  ASSERT_EQ(RunCut(L"update", cut.step, cut.file, cut.next), cut_update::kCutExitCode)
      << "the job was not cut where asked";
  ExpectEveryTargetWhole(game, cut.next);
  cut.after(game);
  if (cut.recovery_cut) {
    ASSERT_EQ(RunCut(L"recover", cut.recovery_cut->first, cut.recovery_cut->second),
              cut_update::kCutExitCode);
    ExpectEveryTargetWhole(game, cut.next);
  }

  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  if (cut.told) {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr) << "not told";
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, kInformationTitle);
    EXPECT_EQ(v.texts, std::vector<std::wstring>{cut.told});
    // Before the main window shows.
    EXPECT_EQ(VisibleWindow(updater.Id(), kMainCaption), nullptr);
    Click(v.buttons.at(0));
  }
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(TopWindows(updater.Id(), kMessageClass).empty()) << "told more than once";
  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
  EXPECT_EQ(ContentsOf(game), cut.updated ? UpdatedBy(cut.next) : Installed(kLacking));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CutOff,
    testing::Values(
        // Staging, the files at once: the others may be partly written. Nothing had changed.
        Cut{.name = "FileStaged0", .step = Step::FileStaged, .file = 0},
        Cut{.name = "FileStaged1", .step = Step::FileStaged, .file = 1},
        Cut{.name = "FileStaged2", .step = Step::FileStaged, .file = 2},
        Cut{.name = "FileStaged3", .step = Step::FileStaged, .file = 3},
        Cut{.name = "JournalWritten",
            .step = Step::JournalWritten,
            .file = 0,
            .told = kCompleted,
            .updated = true},
        // mg_data2.mbl, absent, has no backup.
        Cut{.name = "BackupMade0",
            .step = Step::BackupMade,
            .file = 0,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "BackupMade2",
            .step = Step::BackupMade,
            .file = 2,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "BackupMade3",
            .step = Step::BackupMade,
            .file = 3,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "TargetReplaced0",
            .step = Step::TargetReplaced,
            .file = 0,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "TargetReplaced1",
            .step = Step::TargetReplaced,
            .file = 1,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "TargetReplaced2",
            .step = Step::TargetReplaced,
            .file = 2,
            .told = kCompleted,
            .updated = true},
        // Every target already new: finishing changes none of them, so nothing is said.
        Cut{.name = "TargetReplaced3", .step = Step::TargetReplaced, .file = 3, .updated = true},
        Cut{.name = "Committed", .step = Step::Committed, .file = 0, .updated = true},
        Cut{.name = "BackupRemoved0", .step = Step::BackupRemoved, .file = 0, .updated = true},
        Cut{.name = "BackupRemoved2", .step = Step::BackupRemoved, .file = 2, .updated = true},
        Cut{.name = "BackupRemoved3", .step = Step::BackupRemoved, .file = 3, .updated = true},
        // A journal cut short, as one cut off while it is written, or damaged: never trusted,
        // and nothing had changed.
        Cut{.name = "JournalCutShort",
            .step = Step::JournalWritten,
            .file = 0,
            .after = CutJournalShort},
        Cut{.name = "JournalWithAByteChanged",
            .step = Step::JournalWritten,
            .file = 0,
            .after = ChangeAJournalByte},
        // Two targets replaced, and a staged file still to come no longer the job's: the
        // updater carries the same files and stages it again.
        Cut{.name = "StagedFileDamagedAfterTwoReplaced",
            .step = Step::TargetReplaced,
            .file = 1,
            .after = DamageTheLastStagedFile,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "StagedFileGoneAfterTwoReplaced",
            .step = Step::TargetReplaced,
            .file = 1,
            .after = RemoveTheLastStagedFile,
            .told = kCompleted,
            .updated = true},
        // The completion itself cut off: taken up again by the next start.
        Cut{.name = "RecoveryCutOffToo",
            .step = Step::TargetReplaced,
            .file = 0,
            .recovery_cut = std::pair(Step::TargetReplaced, std::size_t{2}),
            .told = kCompleted,
            .updated = true},
        // The next release's job, met by this updater: completed from the staged files it
        // checks against the journal, never undone past the commit point, and undone only where
        // the next release's file is nowhere at hand.
        Cut{.name = "NextReleaseJournalWritten",
            .step = Step::JournalWritten,
            .file = 0,
            .told = kCompleted,
            .updated = true,
            .next = true},
        Cut{.name = "NextReleaseBackupRemoved0",
            .step = Step::BackupRemoved,
            .file = 0,
            .updated = true,
            .next = true},
        Cut{.name = "NextReleaseStagedFileGoneAfterTwoReplaced",
            .step = Step::TargetReplaced,
            .file = 1,
            .after = RemoveTheLastStagedFile,
            .told = kUndone,
            .next = true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
