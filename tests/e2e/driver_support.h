// What the end-to-end drivers need to work the real updater from outside: its process, its
// windows found by caption and class, clicks, pictures of what the screen shows, the registry
// record and files of the prefix. Everything runs inside the Wine prefix from C:\qm-e2e, beside
// a copy of the updater (tests/e2e/run-driver.sh puts both there).
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace e2e {

inline constexpr wchar_t kWork[] = L"C:\\qm-e2e";
inline constexpr wchar_t kUpdater[] = L"C:\\qm-e2e\\quillmoor-update.exe";
inline constexpr wchar_t kShots[] = L"C:\\qm-e2e\\shots";
inline constexpr wchar_t kMessageClass[] = L"#32770";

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
inline constexpr wchar_t kLabelClass[] = L"QmLabel";
inline constexpr wchar_t kProgressPrefix[] = L"検索中 ";  // of the dialog's progress text
// The updater's window font at 96 dpi: 12-pixel characters.
inline constexpr int kWindowFontHeight = -12;

// What the drivers make in the prefix: game folders, folders for the search, a marker in the root
// of C: (the search finds it at once).
inline constexpr wchar_t kGames[] = L"C:\\qm-e2e\\games";
inline constexpr wchar_t kPlanted[] = L"C:\\qm-e2e\\planted";
inline constexpr wchar_t kRootMarker[] = L"C:\\mg_data.mbl";

// A full search of the prefix's C: takes a while under Wine.
inline constexpr auto kTimeout = std::chrono::seconds(120);
// What a window may lag behind the state it shows.
inline constexpr auto kMoment = std::chrono::milliseconds(1000);

// ---- registry record -------------------------------------------------------------------

void DeleteRecord();
// False when the key could not be created.
bool WriteRecord(DWORD type, const void* data, DWORD size);
bool SetRecord(const std::wstring& folder);
std::optional<std::wstring> ReadRecord();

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

// ---- windows ---------------------------------------------------------------------------

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = kTimeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A control's text as the control itself gives it (what GetDlgItemTextW asks for).
std::wstring TextOf(HWND window);
// The system's copy of a window's text, as another program (a screen reader) reads it.
std::wstring SystemTextOf(HWND window);
std::wstring ClassOf(HWND window);

// The visible top-level windows of process `pid`, optionally of one class.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* window_class = nullptr);
// The same on another desktop than the driver's.
std::vector<HWND> TopWindows(HDESK desktop, DWORD pid);
HWND VisibleWindow(DWORD pid, const wchar_t* caption);
HWND WaitWindow(DWORD pid, const wchar_t* caption);
HWND WaitMessageBox(DWORD pid, std::chrono::milliseconds timeout = kTimeout);

std::vector<HWND> Children(HWND parent);
HWND ChildByText(HWND parent, std::wstring_view text);
HWND ChildByClass(HWND parent, std::wstring_view window_class);

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);

// Posted, not sent: a click that opens a modal window would not return. A posted click reaches
// the button even when its window is disabled.
void Click(HWND button);
void CloseBox(HWND window);
// As the player's hands do it, through the system's input queue: a key pressed and released,
// with `modifier` (VK_SHIFT, VK_MENU ...) held down around it when given (it goes to the window
// with the keyboard focus), and a left click of the mouse in the middle of `window` (it goes to
// whatever takes clicks there).
void PressKey(WORD key, WORD modifier = 0);
void MouseClick(HWND window);
bool HasStyle(HWND window, LONG_PTR style);
bool Gone(HWND window);
HWND FocusOf(DWORD thread);

struct MessageBoxView {
  std::wstring title;
  std::vector<std::wstring> texts;  // static texts (the icon has none)
  std::vector<HWND> buttons;
  std::vector<std::wstring> captions;  // of the buttons
};
MessageBoxView ReadMessageBox(HWND box);
// The system icon that the message dialog `box` shows, found by comparing its pixels with each
// of the system's message icons drawn here: "information", "question", "error", "warning" or
// "application" ("" when none matches, several joined by "+" when they look alike).
std::string IconShown(HWND box);

// ---- pictures --------------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool operator==(const Image&) const = default;
};

// What the screen shows of `window` (its whole outer rectangle), once it has repainted.
Image Capture(HWND window);
// What the screen shows of `window` now, without making it repaint first.
Image CaptureAsShown(HWND window);
// A picture of `width` x `height` that `paint` draws on a device context of its own.
Image Draw(int width, int height, const std::function<void(HDC)>& paint);
// Writes `image` as a BMP file.
void SaveBitmap(const Image& image, const std::wstring& file);
// Saves Capture(window) as kShots\<name>.bmp; the wrapper turns the pictures into PNG files.
void Screenshot(HWND window, const std::wstring& name);

// ---- the screen ------------------------------------------------------------------------

// Sets the display mode, unchanged, again. A driver that ran the updater on a desktop of its own
// size (the small-screen cases of main_window_test.cpp) leaves the processes started after it
// seeing that desktop's size as the screen's; this gives them the display's whole.
void RestoreDisplayMode();

// ---- display scale ---------------------------------------------------------------------

// The updater's windows are designed at 96 dpi; at another DPI each figure is scaled on its own,
// rounded half away from zero.
inline constexpr int kDesignDpi = 96;
int Scaled(int value, int dpi);

// ---- text ------------------------------------------------------------------------------

// A font of the face the updater's windows use, chosen here by the window layer's own rule
// (font handles do not cross processes), at `height` (a LOGFONT height: negative for the
// character height, positive for the cell); kept for the driver's life.
HFONT UpdaterFont(int height);

// ---- the main window -------------------------------------------------------------------

inline constexpr wchar_t kPictureClass[] = L"QmPicture";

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

// The four files the updater replaces, each with the updater's payload of its new version.
struct Target {
  const wchar_t* original;
  const wchar_t* file;
};
inline constexpr std::array<Target, 4> kTargets = {{{L"EXE", L"quillmoor.exe"},
                                                    {L"DAT2", L"mg_data2.mbl"},
                                                    {L"GRA3", L"mg_gra3.mbl"},
                                                    {L"OGG2", L"mg_ogg2.mbl"}}};
// The file the updater (kUpdater) carries as its payload `resource`, decoded and checked against
// the record the build took of the file it was packed from; "" when the updater carries no such
// payload or it is not that file. The drivers carry no copies of the game files.
std::string Original(const wchar_t* resource);

// What a test leaves behind, taken away before and after it: the registry record and the
// folder trees `trees` (errors ignored: a tree may not be there).
void CleanUp(std::initializer_list<std::filesystem::path> trees);

std::optional<std::string> ReadFile(const std::filesystem::path& file);
void WriteFile(const std::filesystem::path& file, std::string_view content);

// ---- the manual selection --------------------------------------------------------------

inline constexpr wchar_t kFolderPickerTitle[] = L"フォルダの選択";
inline constexpr int kFolderNameField = 101;

// Clicks `button` (the location dialog's "手動設定") and returns the folder picker that opens,
// or null.
HWND OpenFolderPicker(DWORD pid, HWND button);
void EnterFolder(HWND picker, const std::wstring& folder);
// Opens the folder picker, enters `folder` and presses OK; true once the folder picker is gone.
bool ChooseFolderManually(DWORD pid, HWND button, const std::wstring& folder);

}  // namespace e2e
