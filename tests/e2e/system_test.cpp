// The updater and the system around it, worked from outside: the error mode that keeps the
// system's own boxes away, a drive without media in the folder picker, and the WoW64 layer
// of a 64-bit prefix. The prefix has an optical drive E: without media (system.cmake).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/win32/updater.h"

namespace {

using namespace win32_test;

constexpr wchar_t kDriveWithoutMedia[] = L"E:";
constexpr int kDriveList = 103;  // the folder picker's drive list
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr UINT kNoSystemBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// The error mode of process `pid`, read there: a thread started at GetErrorMode ends with its
// answer as exit code. The system DLLs lie at one address in every process of a session, and
// the thread ends as soon as GetErrorMode returns, so the start argument it ignores is harmless.
// Wine makes the thread by interrupting the process, which it does not survive in the middle of
// the process's own work (a window painting, say): the thread is started once the process waits
// for input.
std::optional<UINT> ErrorModeOf(DWORD pid) {
  const HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (!process) return std::nullopt;
  if (WaitForInputIdle(process, kAnswerTimeoutMs) != 0) {
    CloseHandle(process);
    return std::nullopt;
  }
  const auto get_error_mode = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetErrorMode")));
  std::optional<UINT> mode;
  if (HANDLE thread =
          CreateRemoteThread(process, nullptr, 0, get_error_mode, nullptr, 0, nullptr)) {
    DWORD code = 0;
    if (WaitForSingleObject(thread, kAnswerTimeoutMs) == WAIT_OBJECT_0 &&
        GetExitCodeThread(thread, &code)) {
      mode = code;
    }
    CloseHandle(thread);
  }
  CloseHandle(process);
  return mode;
}

BOOL CALLBACK CollectVisible(HWND window, LPARAM found) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// Every visible top-level window of every process: the system shows its boxes from a process
// of its own.
std::vector<HWND> VisibleTopWindows() {
  std::vector<HWND> found;
  EnumWindows(CollectVisible, reinterpret_cast<LPARAM>(&found));
  std::sort(found.begin(), found.end());
  return found;
}

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteSetting(); }
  void TearDown() override { DeleteSetting(); }

  // Starts the updater without a setting and returns its location dialog.
  static HWND StartToDialog(const Updater& updater) {
    EXPECT_TRUE(updater.Started());
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    EXPECT_NE(dialog, nullptr) << "the location dialog did not open";
    return dialog;
  }
};

TEST_F(SystemTest, ErrorModeKeepsTheSystemsBoxesAway) {
  Updater updater;
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  const std::optional<UINT> mode = ErrorModeOf(updater.Id());
  ASSERT_TRUE(mode.has_value()) << "could not read the updater's error mode";
  EXPECT_EQ(*mode & kNoSystemBoxes, kNoSystemBoxes) << "error mode " << *mode;
  Click(ChildByText(dialog, kExit));
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// Choosing the drive in the folder picker fails to open it: the dialog answers by itself
// (a warning beep) and stays on the folder it showed; no window comes up from anywhere.
TEST_F(SystemTest, DriveWithoutMediaInTheFolderPickerBringsNoSystemBox) {
  ASSERT_EQ(GetDriveTypeW(L"E:\\"), static_cast<UINT>(DRIVE_CDROM))
      << "this test needs the prefix of its ctest fixture";
  Updater updater;
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  HWND picker = OpenFolderPicker(updater.Id(), ChildByText(dialog, kManual));
  ASSERT_NE(picker, nullptr);
  HWND drives = GetDlgItem(picker, kDriveList);
  HWND name = GetDlgItem(picker, kFolderNameField);
  const std::wstring shown = TextOf(name);
  const LRESULT shown_drive = SendMessageW(drives, CB_GETCURSEL, 0, 0);
  const LRESULT empty_drive = SendMessageW(drives, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(kDriveWithoutMedia));
  ASSERT_GE(empty_drive, 0) << "the drive list has no E:";
  ASSERT_NE(empty_drive, shown_drive);
  const std::vector<HWND> before = VisibleTopWindows();

  // As a choice in the list reaches the dialog; sent, so that it has been handled on return.
  SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(empty_drive), 0);
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(picker, WM_COMMAND, MAKEWPARAM(kDriveList, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(drives), SMTO_NORMAL, kAnswerTimeoutMs,
                                &ignored),
            0)
      << "the folder picker did not answer";

  EXPECT_EQ(VisibleTopWindows(), before);
  EXPECT_EQ(TextOf(name), shown);
  EXPECT_EQ(SendMessageW(drives, CB_GETCURSEL, 0, 0), shown_drive);
  EXPECT_TRUE(IsWindowEnabled(picker));
  Click(GetDlgItem(picker, IDCANCEL));
  EXPECT_TRUE(Eventually([&] { return Gone(picker); }));
  Click(ChildByText(dialog, kExit));
  EXPECT_EQ(updater.WaitExit(), 0u);
  EXPECT_EQ(ReadSetting(), std::nullopt);
}

// The .wow64 runs are worth their time only if the updater really runs under WoW64 there.
TEST_F(SystemTest, UpdaterRunsUnderWow64ExactlyInTheSixtyFourBitPrefix) {
  wchar_t arch[16] = L"";
  GetEnvironmentVariableW(L"WINEARCH", arch, static_cast<DWORD>(std::size(arch)));
  const bool wow64_prefix = std::wstring(arch) == L"win64";
  Updater updater;
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, updater.Id());
  ASSERT_NE(process, nullptr);
  BOOL wow64 = FALSE;
  EXPECT_TRUE(IsWow64Process(process, &wow64));
  CloseHandle(process);
  EXPECT_EQ(wow64 != FALSE, wow64_prefix) << "WINEARCH " << testing::PrintToString(arch);
  Click(ChildByText(dialog, kExit));
  EXPECT_EQ(updater.WaitExit(), 0u);
}

}  // namespace
