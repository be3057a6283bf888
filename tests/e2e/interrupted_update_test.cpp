// An update cut off at each step of its job, then the real updater started again: after the
// cut every target is the whole old or the whole new file; after the second start all four are
// one version (the new one wherever the staged files were complete), the player has been told
// once, and nothing of the updater's is left. The job is cut by cut_update, the same job built
// with its steps reported; the driver carries it and reads the new files from the updater.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/e2e/cut_update.h"
#include "tests/e2e/driver_support.h"
#include "update/steps.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e;
using update::Step;

constexpr wchar_t kCutUpdate[] = L"C:\\qm-e2e\\cut_update.exe";
constexpr wchar_t kGame[] = L"C:\\qm-e2e\\games\\cut";
constexpr wchar_t kJournal[] = L"quillmoor-update.journal";
constexpr char kMarker[] = "marker of the installed game";
constexpr wchar_t kCompleted[] = L"前回中断されたアップデートを完了しました";
constexpr wchar_t kUndone[] = L"前回中断されたアップデートを取り消しました";

struct Target {
  const wchar_t* original;  // the updater's payload of the new file (driver_support's Original)
  const wchar_t* file;
  bool installed;  // the installed game has an older version; mg_data2.mbl it lacks
};
constexpr std::array<Target, 4> kTargets = {{{L"EXE", L"quillmoor.exe", true},
                                             {L"DAT2", L"mg_data2.mbl", false},
                                             {L"GRA3", L"mg_gra3.mbl", true},
                                             {L"OGG2", L"mg_ogg2.mbl", true}}};

std::string Resource(const wchar_t* name) {
  HRSRC found = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  const auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  return std::string(data, SizeofResource(nullptr, found));
}

std::string OldContent(const Target& t) {
  return "installed " + fs::path(t.file).string() + " before the update";
}

using Contents = std::map<std::wstring, std::string>;

Contents Read(const fs::path& folder) {
  Contents contents;
  for (const auto& entry : fs::directory_iterator(folder)) {
    contents[entry.path().filename().wstring()] = ReadFile(entry.path()).value_or("");
  }
  return contents;
}

Contents Installed() {
  Contents contents{{L"mg_data.mbl", kMarker}};
  for (const Target& t : kTargets) {
    if (t.installed) contents[t.file] = OldContent(t);
  }
  return contents;
}

Contents Updated() {
  Contents contents{{L"mg_data.mbl", kMarker}};
  for (const Target& t : kTargets) contents[t.file] = Original(t.original);
  return contents;
}

// Runs cut_update on the game folder, cut at `step` of `file`; its exit code.
std::optional<DWORD> RunCut(const wchar_t* mode, Step step, std::size_t file) {
  const std::wstring at = std::to_wstring(static_cast<int>(step)) + L" " + std::to_wstring(file);
  SetEnvironmentVariableW(cut_update::kCutAtVariable, at.c_str());
  std::wstring command = L"\"" + std::wstring(kCutUpdate) + L"\" " + mode + L" \"" + kGame + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(kCutUpdate, command.data(), nullptr, nullptr, FALSE,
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

void ExpectEveryTargetWhole(const fs::path& game) {
  const Contents now = Read(game);
  for (const Target& t : kTargets) {
    const auto found = now.find(t.file);
    if (found == now.end()) {
      EXPECT_FALSE(t.installed) << fs::path(t.file) << " missing after the cut";
      continue;
    }
    EXPECT_TRUE(found->second == Original(t.original) ||
                (t.installed && found->second == OldContent(t)))
        << fs::path(t.file) << " is neither the old file nor the new one after the cut";
  }
}

// What happens to the folder after the cut, before the second start.
void NoChange(const fs::path&) {}

void CutJournalShort(const fs::path& game) {
  const std::string journal = ReadFile(game / kJournal).value_or("");
  ASSERT_FALSE(journal.empty());
  WriteFile(game / kJournal, journal.substr(0, journal.size() / 2));
}

void ChangeAJournalByte(const fs::path& game) {
  std::string journal = ReadFile(game / kJournal).value_or("");
  ASSERT_FALSE(journal.empty());
  journal[journal.size() / 3] ^= 0x01;
  WriteFile(game / kJournal, journal);
}

void DamageTheLastStagedFile(const fs::path& game) {
  std::string staged = ReadFile(game / L"mg_ogg2.mbl.qmnew").value_or("");
  ASSERT_FALSE(staged.empty());
  staged[staged.size() / 2] ^= 0x01;
  WriteFile(game / L"mg_ogg2.mbl.qmnew", staged);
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
};

void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class CutOff : public testing::TestWithParam<Cut> {
 protected:
  static void SetUpTestSuite() {
    // The build folder is out of Wine's reach: the driver carries cut_update.
    WriteFile(kCutUpdate, Resource(L"CUT_UPDATE"));
  }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() { CleanUp({kGame}); }
};

TEST_P(CutOff, TheNextStartLeavesOneVersionAndNothingOfItsOwn) {
  const Cut& cut = GetParam();
  const fs::path game = kGame;
  WriteFile(game / L"mg_data.mbl", kMarker);
  for (const Target& t : kTargets) {
    if (t.installed) WriteFile(game / t.file, OldContent(t));
  }
  ASSERT_TRUE(SetRecord(game.wstring() + L"\\"));

  ASSERT_EQ(RunCut(L"update", cut.step, cut.file), cut_update::kCutExitCode)
      << "the job was not cut where asked";
  ExpectEveryTargetWhole(game);
  cut.after(game);
  if (cut.recovery_cut) {
    ASSERT_EQ(RunCut(L"recover", cut.recovery_cut->first, cut.recovery_cut->second),
              cut_update::kCutExitCode);
    ExpectEveryTargetWhole(game);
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
  EXPECT_EQ(Read(game), cut.updated ? Updated() : Installed());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, CutOff,
    testing::Values(
        // Staging, the files at once: the others may be partly written.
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
        Cut{.name = "TargetReplaced3",
            .step = Step::TargetReplaced,
            .file = 3,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "BackupRemoved0",
            .step = Step::BackupRemoved,
            .file = 0,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "BackupRemoved2",
            .step = Step::BackupRemoved,
            .file = 2,
            .told = kCompleted,
            .updated = true},
        Cut{.name = "BackupRemoved3",
            .step = Step::BackupRemoved,
            .file = 3,
            .told = kCompleted,
            .updated = true},
        // A journal cut short, as one cut off while it is written, or damaged: never trusted.
        Cut{.name = "JournalCutShort",
            .step = Step::JournalWritten,
            .file = 0,
            .after = CutJournalShort,
            .told = kUndone},
        Cut{.name = "JournalWithAByteChanged",
            .step = Step::JournalWritten,
            .file = 0,
            .after = ChangeAJournalByte,
            .told = kUndone},
        // Two targets replaced, and a staged file still to come no longer the carried file.
        Cut{.name = "StagedFileDamagedAfterTwoReplaced",
            .step = Step::TargetReplaced,
            .file = 1,
            .after = DamageTheLastStagedFile,
            .told = kUndone},
        Cut{.name = "StagedFileGoneAfterTwoReplaced",
            .step = Step::TargetReplaced,
            .file = 1,
            .after = RemoveTheLastStagedFile,
            .told = kUndone},
        // The completion itself cut off: taken up again by the next start.
        Cut{.name = "RecoveryCutOffToo",
            .step = Step::TargetReplaced,
            .file = 0,
            .recovery_cut = std::pair(Step::TargetReplaced, std::size_t{2}),
            .told = kCompleted,
            .updated = true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
