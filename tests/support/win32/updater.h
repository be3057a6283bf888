// The real updater worked from outside, as the end-to-end drivers do: its process, its windows
// as a person sees them, the registry setting and the game folders of the prefix, the files it
// carries. Everything runs inside the Wine prefix from C:\qm-e2e, beside a copy of the updater
// (tests/e2e/run-driver.sh puts both there).
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "tests/support/win32/eventually.h"
#include "tests/support/win32/windows.h"

namespace win32_test {

inline constexpr wchar_t kWork[] = L"C:\\qm-e2e";
inline constexpr wchar_t kUpdater[] = L"C:\\qm-e2e\\quillmoor-update.exe";
inline constexpr wchar_t kShots[] = L"C:\\qm-e2e\\shots";

// The updater's windows as a person sees them.
inline constexpr wchar_t kMainCaption[] = L"クイルムーア-アップデーター";
inline constexpr wchar_t kStart[] = L"アップデート開始";
inline constexpr wchar_t kChangeDestination[] = L"アップデート先変更";
inline constexpr wchar_t kExit[] = L"終了";  // of the main window and of the dialog
inline constexpr wchar_t kDialogCaption[] = L"インストール先不明";
inline constexpr wchar_t kSearch[] = L"自動検索";
inline constexpr wchar_t kManual[] = L"手動設定";
inline constexpr wchar_t kInformationTitle[] = L"情報";
inline constexpr wchar_t kUpdateComplete[] = L"アップデート完了しました";
inline constexpr wchar_t kApplicationTitle[] = L"quillmoor-update";  // of its error boxes
inline constexpr wchar_t kProgressPrefix[] = L"検索中 ";  // of the dialog's progress text

// What the drivers make in the prefix: game folders, folders for the search, a marker in the root
// of C: (the search finds it at once).
inline constexpr wchar_t kGames[] = L"C:\\qm-e2e\\games";
inline constexpr wchar_t kPlanted[] = L"C:\\qm-e2e\\planted";
inline constexpr wchar_t kRootMarker[] = L"C:\\mg_data.mbl";

// ---- registry setting -------------------------------------------------------------------

void DeleteSetting();
// False when the key could not be created.
bool WriteSetting(DWORD type, const void* data, DWORD size);
bool SetSetting(const std::wstring& folder);
std::optional<std::wstring> ReadSetting();

// ---- the updater process ---------------------------------------------------------------

// The updater started from kWork; ended by force if it is still running at destruction.
// `standard_error`, when given, is handed down as its only standard handle; `desktop` names the
// desktop it runs on (the driver's when null); `program` is the exe to start in its place.
class Updater {
 public:
  explicit Updater(HANDLE standard_error = nullptr, const wchar_t* desktop = nullptr,
                   const wchar_t* program = kUpdater);
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  ~Updater();

  bool Started() const { return started_; }
  DWORD Id() const { return pi_.dwProcessId; }
  DWORD ThreadId() const { return pi_.dwThreadId; }

  // The exit code, or nothing if the process is still running after `timeout`.
  std::optional<DWORD> WaitExit(std::chrono::milliseconds timeout = kTimeout) const;

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// An inheritable handle on NUL, open for the driver's life: a standard error for an updater
// whose progress dots would otherwise fill the test output.
HANDLE NulStream();

// Saves Capture(window) as kShots\<name>.bmp; the wrapper turns the pictures into PNG files.
void Screenshot(HWND window, const std::wstring& name);

// ---- the main window -------------------------------------------------------------------

// The main window and its controls, found by their class and captions (null where missing).
struct MainWindow {
  HWND window = nullptr;
  HWND banner = nullptr;
  HWND start_button = nullptr;
  HWND exit_button = nullptr;
  HWND change_folder_button = nullptr;
};
MainWindow FindMain(HWND window);

// ---- the banner ------------------------------------------------------------------------

struct BannerLine {
  POINT origin;  // in the banner's pixels at 96 dpi
  const wchar_t* text;
};
inline constexpr int kBannerFontHeight = 16;  // the cell height at 96 dpi
inline constexpr std::array<BannerLine, 4> kBannerLines = {{
    {{10, 10}, L"『クイルムーア』をお買い求めいただき、まことありがとうございます。"},
    {{10, 30}, L"このたびは、不具合により、お客様各位にご迷惑をおかけいたしました"},
    {{10, 80}, L"本プログラムは『クイルムーア』の不具合を修正するものです。"},
    {{10, 130}, L"[アップデート開始] ボタンでアップデートを開始します。"},
}};
inline constexpr SIZE kBannerSize = {512, 185};  // at 96 dpi

// The banner as it should be at `dpi`: blue fading row by row, ((H - r) * 255) / H in row r of
// its H rows, and the four lines in white over it, in the window face at the scaled cell height.
Image ExpectedBanner(int dpi);

// ---- files -----------------------------------------------------------------------------

// What the marker file of a game folder made by a test holds.
inline constexpr char kMarkerContent[] = "marker of the installed game";

// The files of a folder by name, with their contents.
using Contents = std::map<std::wstring, std::string>;
Contents ContentsOf(const std::filesystem::path& folder);

// What an installed game's target `file` holds before the update.
std::string OldContent(const wchar_t* file);
// An installed game in kGames\`name`: the marker and the targets with their old contents, all
// but `lacking` when given. What it holds, and what it holds once updated.
std::filesystem::path InstallGame(const std::wstring& name, const wchar_t* lacking = nullptr);
Contents Installed(const wchar_t* lacking = nullptr);
Contents Updated();
// The folder as the setting names it when the updater stores it.
std::wstring WithSeparator(const std::filesystem::path& folder);

// The file the updater (kUpdater) carries as its payload `resource`, decoded and checked against
// the digest the build took of the file it was packed from; "" when the updater carries no such
// payload or it is not that file. The drivers carry no copies of the game files.
std::string Original(const wchar_t* resource);

// What a test leaves behind, taken away before and after it: the registry setting and the
// folder trees `trees` (errors ignored: a tree may not be there).
void CleanUp(std::initializer_list<std::filesystem::path> trees);

// ---- the manual selection --------------------------------------------------------------

inline constexpr wchar_t kFolderPickerTitle[] = L"フォルダの選択";
inline constexpr int kFolderNameField = 101;

// Clicks `button` (the location dialog's "手動設定") and returns the folder picker that opens,
// or null.
HWND OpenFolderPicker(DWORD pid, HWND button);
void EnterFolder(HWND picker, const std::wstring& folder);
// Opens the folder picker, enters `folder` and presses OK; true once the folder picker is gone.
bool ChooseFolderManually(DWORD pid, HWND button, const std::wstring& folder);

}  // namespace win32_test
