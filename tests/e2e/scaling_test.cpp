// The updater's windows at the display scales players set (100, 150 and 200 per cent), and
// after a window is told that its DPI has changed: every window, control and font, the banner,
// the message dialog and the folder picker come from their 96-dpi figures, each figure
// scaled on its own. Wine reads the scale (LogPixels) at each process start and never moves a
// window from one DPI to another, so the driver sets the scale before it starts the updater,
// and sends WM_DPICHANGED itself as the system would.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/win32/updater.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace {

using namespace win32_test;

constexpr wchar_t kNotFoundText[] = L"ＨＤＤ上にアップデート対象を発見できませんでした。";
constexpr wchar_t kNameLabel[] = L"フォルダ名(&N):";
constexpr int kFolderList = 102;
constexpr int kDriveList = 103;
constexpr UINT kAnswerTimeoutMs = 10000;

int Percent(int dpi) { return dpi * 100 / kDesignDpi; }

// ---- geometry --------------------------------------------------------------------------

// A rectangle as the design gives it: left, top, width, height at 96 dpi.
struct Box {
  int left, top, width, height;
};

// A rectangle that prints itself in a failure.
struct Rect {
  LONG left, top, right, bottom;
  bool operator==(const Rect&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << "," << r.top << " " << r.right - r.left << "x"
               << r.bottom - r.top << "}";
  }
};

Rect Of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Left, top, width and height each scaled on its own, as the windows are laid out.
Rect ScaledRect(const Box& b, int dpi) {
  const int left = Scaled(b.left, dpi);
  const int top = Scaled(b.top, dpi);
  return {left, top, left + Scaled(b.width, dpi), top + Scaled(b.height, dpi)};
}

Rect At(HWND child) { return Of(ChildRect(child)); }

Rect Outer(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return Of(r);
}

SIZE ClientSize(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return {r.right, r.bottom};
}

// Centred on the screen by its outer size, as every window of the updater is placed.
void ExpectCentred(HWND window) {
  const Rect r = Outer(window);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2) << r;
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2) << r;
}

// A client size designed at 96 dpi: through the frame, the system's own rounding may shift it
// by a pixel.
void ExpectClientSize(HWND window, SIZE design, int dpi) {
  const SIZE client = ClientSize(window);
  EXPECT_NEAR(client.cx, Scaled(design.cx, dpi), 1) << "client width";
  EXPECT_NEAR(client.cy, Scaled(design.cy, dpi), 1) << "client height";
}

struct Placed {
  const char* what;
  HWND control;
  Box design;
};

void ExpectPlaced(const Placed& p, int dpi) {
  SCOPED_TRACE(p.what);
  ASSERT_NE(p.control, nullptr) << "not found";
  EXPECT_EQ(At(p.control), ScaledRect(p.design, dpi));
}

// ---- text ------------------------------------------------------------------------------

// Where a picture holds anything but `background`: the ink of the text on it.
Rect InkOf(const Image& image, std::uint32_t background) {
  Rect ink{image.width, image.height, 0, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == background) continue;
      ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
             std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
    }
  }
  return ink;
}

// The caption of `button` is in the window font at `dpi`: its ink, inside the button's edges,
// is as wide and as high as the caption's drawn here in that font. Not for a focused button,
// whose focus rectangle would count as ink.
void ExpectButtonFont(HWND button, const wchar_t* caption, int dpi) {
  ASSERT_NE(button, nullptr);
  Image shown = Capture(button);
  const int edge = Scaled(4, dpi);  // the edges, whatever their width at the scale
  // The button's own face, inside its edges.
  const std::uint32_t face = shown.At(edge, edge);
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (x < edge || y < edge || x >= shown.width - edge || y >= shown.height - edge) {
        shown.pixels[static_cast<std::size_t>(y * shown.width + x)] = face;
      }
    }
  }
  const Image drawn = Draw(shown.width, shown.height, [&](HDC dc) {
    RECT all{0, 0, shown.width, shown.height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const win32::Selection font(dc, UpdaterFont(Scaled(kWindowFontHeight, dpi)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextW(dc, caption, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  });
  const Rect ink = InkOf(shown, face);
  const Rect expected = InkOf(drawn, Rgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ink.right - ink.left, expected.right - expected.left) << "caption ink width " << ink;
  EXPECT_EQ(ink.bottom - ink.top, expected.bottom - expected.top) << "caption ink height " << ink;
}

// ---- the display scale -----------------------------------------------------------------

constexpr wchar_t kDesktopKey[] = L"Control Panel\\Desktop";
constexpr wchar_t kLogPixels[] = L"LogPixels";

std::optional<DWORD> LogPixels() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool SetLogPixels(DWORD dpi) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels, REG_DWORD, &dpi,
                         sizeof(dpi)) == ERROR_SUCCESS;
}

// The DPI of every Wine process started while it lives. The value of before comes back however
// the test ends, so that the drivers that run next find the scale they were written for.
class DisplayScale {
 public:
  explicit DisplayScale(int dpi) : before_(LogPixels()) { set_ = SetLogPixels(dpi); }
  DisplayScale(const DisplayScale&) = delete;
  DisplayScale& operator=(const DisplayScale&) = delete;
  ~DisplayScale() {
    if (before_) {
      SetLogPixels(*before_);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kDesktopKey, kLogPixels);
    }
  }
  bool Set() const { return set_; }

 private:
  std::optional<DWORD> before_;
  bool set_ = false;
};

// The DPIs a test starts the updater at.
constexpr int kScales[] = {96, 144, 192};

// The DPI that `window`'s process read at its start, as its frame shows it: Wine lays out a
// window's frame and caption at that DPI and keeps them there whatever the window is told later,
// so the frame around the client area is the one AdjustWindowRectExForDpi gives at it. Read from
// outside on purpose: a thread started in the updater to ask it (CreateRemoteThread) is made
// there by interrupting whatever the process was doing, which Wine does not always survive (the
// updater's heap was found broken, and the driver waiting for the thread for ever).
std::optional<int> StartDpiOf(HWND window) {
  using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  RECT outer;
  RECT client;
  POINT origin{0, 0};
  if (!adjust || !GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
      !ClientToScreen(window, &origin)) {
    return std::nullopt;
  }
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  for (int dpi : kScales) {
    RECT framed{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    if (adjust(&framed, style, FALSE, ex_style, static_cast<UINT>(dpi)) &&
        Of(framed) == Of(outer)) {
      return dpi;
    }
  }
  return std::nullopt;
}

// What the system does when a window reaches a monitor of another scale. The message carries a
// pointer that the window reads in its own process, so the suggested rectangle is written there.
// Wine allocates memory in another process by interrupting it, as it starts a thread there: that
// happens once the process waits for input, not in the middle of its own work.
bool SendDpiChanged(HWND window, int dpi, const Rect& suggested) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const win32::Handle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION | SYNCHRONIZE,
                  FALSE, pid));
  if (!process || WaitForInputIdle(process.get(), kAnswerTimeoutMs) != 0) return false;
  void* remote = VirtualAllocEx(process.get(), nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (!remote) return false;
  const RECT rect{suggested.left, suggested.top, suggested.right, suggested.bottom};
  bool answered = false;
  if (WriteProcessMemory(process.get(), remote, &rect, sizeof(rect), nullptr)) {
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutW(window, WM_DPICHANGED,
                                   MAKEWPARAM(static_cast<WORD>(dpi), static_cast<WORD>(dpi)),
                                   reinterpret_cast<LPARAM>(remote), SMTO_BLOCK, kAnswerTimeoutMs,
                                   &result) != 0;
  }
  VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
  return answered;
}

// ---- the updater's windows -------------------------------------------------------------

void ExpectBanner(HWND banner, int dpi) {
  const Image shown = Capture(banner);
  const Image expected = ExpectedBanner(dpi);
  ASSERT_EQ(shown.width, expected.width) << "banner width";
  ASSERT_EQ(shown.height, expected.height) << "banner height";
  int differ = 0;
  for (std::size_t i = 0; i < shown.pixels.size(); ++i)
    differ += shown.pixels[i] != expected.pixels[i];
  EXPECT_EQ(differ, 0) << "pixels of the banner unlike the banner drawn here at " << dpi << " dpi";
}

// The main window's controls and its banner at `dpi`; where the window itself is is the
// caller's.
void ExpectMainContents(const MainWindow& main, int dpi) {
  const Placed placed[] = {
      {"banner", main.banner, {8, 8, kBannerSize.cx, kBannerSize.cy}},
      {"start button", main.start_button, {8, 200, 113, 33}},
      {"change-folder button", main.change_folder_button, {296, 200, 113, 33}},
      {"exit button", main.exit_button, {432, 200, 83, 33}},
  };
  EXPECT_EQ(Children(main.window).size(), std::size(placed));
  for (const Placed& p : placed) ExpectPlaced(p, dpi);
  if (main.banner) ExpectBanner(main.banner, dpi);
  ExpectButtonFont(main.exit_button, kExit, dpi);
}

constexpr SIZE kLocationDialogClient = {418, 175};

// The location dialog's controls at `dpi`. The progress label, empty until a search,
// takes the size of one space in the window font: the evidence of the font's size.
void ExpectLocationDialogContents(HWND dialog, int dpi) {
  const Placed placed[] = {
      {"explanation 1",
       ChildByText(dialog,
                   L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由"),
       {8, 16, 399, 12}},
      {"explanation 2",
       ChildByText(dialog,
                   L"により、ここでインストール先フォルダを指定していただく必要がございます。"),
       {8, 32, 381, 12}},
      {"explanation 3",
       ChildByText(dialog, L"・[自動検索] では多少時間がかかります。"),
       {8, 56, 213, 12}},
      {"explanation 4",
       ChildByText(dialog,
                   L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、"),
       {8, 72, 375, 12}},
      {"explanation 5",
       ChildByText(dialog, L"[手動設定] を行う必要があります。"),
       {16, 88, 177, 12}},
      {"search button", ChildByText(dialog, kSearch), {8, 112, 89, 33}},
      {"manual button", ChildByText(dialog, kManual), {120, 112, 91, 33}},
      {"exit button", ChildByText(dialog, kExit), {328, 112, 81, 33}},
  };
  for (const Placed& p : placed) ExpectPlaced(p, dpi);

  HWND progress = nullptr;
  for (HWND c : Children(dialog)) {
    if (ClassOf(c) == kLabelClass && TextOf(c).empty()) progress = c;
  }
  ASSERT_NE(progress, nullptr) << "no empty progress label";
  const SIZE space = Measure(L" ", Scaled(kWindowFontHeight, dpi));
  const int left = Scaled(8, dpi);
  const int top = Scaled(152, dpi);
  EXPECT_EQ(At(progress), (Rect{left, top, left + space.cx, top + space.cy}))
      << "the progress label: one space in the window font of " << Scaled(kWindowFontHeight, dpi);
}

// The folder picker's controls at `dpi`. The closed drop-down list takes its height from its
// font; all else is designed. The folder-name label's text takes as much room on the screen as
// the same text in the window font at `dpi`: the evidence of the dialog's font.
void ExpectFolderPickerContents(HWND picker, int dpi) {
  HWND name_label = ChildByText(picker, kNameLabel);
  const Placed placed[] = {
      {"folder-name label", name_label, {8, 8, 356, 14}},
      {"folder-name field", GetDlgItem(picker, kFolderNameField), {8, 24, 356, 21}},
      {"folder label", ChildByText(picker, L"フォルダ(&D):"), {8, 54, 220, 14}},
      {"folder list", GetDlgItem(picker, kFolderList), {8, 70, 220, 184}},
      {"drive label", ChildByText(picker, L"ドライブ(&V):"), {240, 54, 124, 14}},
      {"OK", GetDlgItem(picker, IDOK), {264, 164, 100, 26}},
      {"cancel", GetDlgItem(picker, IDCANCEL), {264, 196, 100, 26}},
      {"help", GetDlgItem(picker, IDHELP), {264, 228, 100, 26}},
  };
  for (const Placed& p : placed) ExpectPlaced(p, dpi);
  HWND drives = GetDlgItem(picker, kDriveList);
  ASSERT_NE(drives, nullptr);
  const Rect designed = ScaledRect({240, 70, 124, 0}, dpi);
  const Rect shown = At(drives);
  EXPECT_EQ(shown.left, designed.left) << "drive list " << shown;
  EXPECT_EQ(shown.top, designed.top) << "drive list " << shown;
  EXPECT_EQ(shown.right, designed.right) << "drive list " << shown;

  ASSERT_NE(name_label, nullptr);
  const Image label = Capture(name_label);
  const std::uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
  const Image drawn = Draw(label.width, label.height, [&](HDC dc) {
    RECT all{0, 0, label.width, label.height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const win32::Selection font(dc, UpdaterFont(Scaled(kWindowFontHeight, dpi)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(dc, kNameLabel, -1, &all, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS);
  });
  EXPECT_EQ(InkOf(label, face), InkOf(drawn, face)) << "ink of the folder-name label";
}

struct MessageParts {
  HWND icon = nullptr;
  HWND text = nullptr;
  HWND button = nullptr;
};

MessageParts PartsOf(HWND box) {
  MessageParts parts;
  for (HWND c : Children(box)) {
    if (ClassOf(c) == L"Button") {
      parts.button = c;
    } else if ((GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      parts.icon = c;
    } else {
      parts.text = c;
    }
  }
  return parts;
}

// The not-found message, of a search let in at the root of C: by the abort queued right behind
// the click that starts it.
HWND OpenNotFoundMessage(DWORD pid, HWND dialog) {
  HWND search = ChildByText(dialog, kSearch);
  if (!ClickAtOnce({search, search})) return nullptr;
  return WaitMessageBox(pid);
}

// The not-found message's icon, text and button at `dpi`. The text is measured in the window
// font at `dpi`; it is wider at 150 per cent than the unscaled limit of a line, and stays on one.
void ExpectMessageContents(HWND box, int dpi) {
  const MessageParts parts = PartsOf(box);
  ASSERT_TRUE(parts.icon && parts.text && parts.button);
  const auto s = [&](int v) { return Scaled(v, dpi); };
  const int margin = s(12);
  EXPECT_EQ(At(parts.icon), ScaledRect({12, 12, 32, 32}, dpi)) << "icon";

  const SIZE measured = Measure(kNotFoundText, s(kWindowFontHeight));
  const Rect t = At(parts.text);
  EXPECT_EQ(t.left, margin + s(32) + margin) << "text " << t;
  EXPECT_EQ(t.right - t.left, measured.cx)
      << "text width, in the window font of " << s(kWindowFontHeight);
  EXPECT_EQ(t.bottom - t.top, measured.cy) << "text height: one line of that font";
  // A text shorter than the icon is centred on it.
  EXPECT_NEAR(t.top + t.bottom, margin * 2 + s(32), 1) << "text " << t;

  const Rect b = At(parts.button);
  EXPECT_EQ(b.right - b.left, s(75)) << "the caption is narrower than the least button width";
  EXPECT_EQ(b.bottom - b.top, s(25)) << "button height";
  EXPECT_EQ(b.top, std::max<LONG>(t.bottom, margin + s(32)) + s(16)) << "button " << b;
}

// ---- fixtures --------------------------------------------------------------------------

class ScalingTest : public ::testing::Test {
 protected:
  // The driver reads the updater's windows in the screen's own pixels, as a program aware of
  // every monitor's scale does; the system would otherwise scale them to the driver's DPI.
  //
  // The display mode is set again (RestoreDisplayMode), so that these sizes never depend on what
  // ran before.
  static void SetUpTestSuite() {
    using SetAwareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto set = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (set) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    RestoreDisplayMode();
  }

  void SetUp() override {
    DEVMODEW mode{};
    mode.dmSize = sizeof(mode);
    ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(mode.dmPelsWidth))
        << "the screen is not the display's whole";
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(mode.dmPelsHeight))
        << "the screen is not the display's whole";
    scale_before_ = LogPixels();
    DeleteSetting();
  }
  void TearDown() override {
    EXPECT_EQ(LogPixels(), scale_before_) << "the display scale of before is not back";
    DeleteSetting();
  }

  static ::testing::AssertionResult StartedAt(HWND window, int dpi) {
    const std::optional<int> shown = StartDpiOf(window);
    if (shown == dpi) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the updater started at " << (shown ? std::to_string(*shown) : "no answer")
           << " dpi, not at the " << dpi << " set";
  }

  static HWND StartToMain(const Updater& updater) {
    EXPECT_TRUE(updater.Started());
    HWND main = WaitWindow(updater.Id(), kMainCaption);
    EXPECT_NE(main, nullptr) << "the main window did not open";
    return main;
  }

  static HWND StartToDialog(const Updater& updater) {
    EXPECT_TRUE(updater.Started());
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    EXPECT_NE(dialog, nullptr) << "the location dialog did not open";
    return dialog;
  }

  // Closes `over`, a window shown over the location dialog, by its `button`, then ends
  // the updater from the dialog once that takes input again.
  static void CloseAndExit(const Updater& updater, HWND over, HWND button, HWND dialog) {
    Click(button);
    EXPECT_TRUE(Eventually([&] { return Gone(over); }));
    HWND exit = ChildByText(dialog, kExit);
    EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(dialog) && IsWindowEnabled(exit); }));
    Click(exit);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }

 private:
  std::optional<DWORD> scale_before_;
};

// Each case starts the updater at its scale.
class AtScale : public ScalingTest, public ::testing::WithParamInterface<int> {
 protected:
  int Dpi() const { return GetParam(); }

  std::wstring ShotName(const wchar_t* what) const {
    return L"scale-" + std::to_wstring(Percent(Dpi())) + L"-" + what;
  }

  // A window of the updater is at the scale set: else the driver, not the layout, is at fault.
  ::testing::AssertionResult StartedAtTheScale(HWND window) const {
    return StartedAt(window, Dpi());
  }
};

// ---- at each scale ---------------------------------------------------------------------

TEST_P(AtScale, MainWindowIsItsDesignScaledWithTheBannerRedrawnAtTheScale) {
  const DisplayScale scale(Dpi());
  ASSERT_TRUE(scale.Set());
  ASSERT_TRUE(SetSetting(L"C:\\qm-e2e\\scaled game\\"));
  Updater updater(NulStream());
  const MainWindow main = FindMain(StartToMain(updater));
  ASSERT_NE(main.window, nullptr);
  ASSERT_TRUE(StartedAtTheScale(main.window));

  // Designed by its outer size: that is exact, and the client area follows from the frame.
  const Rect outer = Outer(main.window);
  EXPECT_EQ(outer.right - outer.left, Scaled(534, Dpi())) << "outer width";
  EXPECT_EQ(outer.bottom - outer.top, Scaled(272, Dpi())) << "outer height";
  ExpectCentred(main.window);
  EXPECT_FALSE(HasStyle(main.window, WS_HSCROLL));
  EXPECT_FALSE(HasStyle(main.window, WS_VSCROLL));
  ExpectMainContents(main, Dpi());
  Screenshot(main.window, ShotName(L"main-window"));

  CloseBox(main.window);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

TEST_P(AtScale, LocationDialogIsItsDesignScaledInTheScaledFont) {
  const DisplayScale scale(Dpi());
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(StartedAtTheScale(dialog));

  ExpectClientSize(dialog, kLocationDialogClient, Dpi());
  ExpectCentred(dialog);
  ExpectLocationDialogContents(dialog, Dpi());
  Screenshot(dialog, ShotName(L"location-dialog"));

  Click(ChildByText(dialog, kExit));
  EXPECT_EQ(updater.WaitExit(), 0u);
}

TEST_P(AtScale, FolderPickerIsItsDesignScaledInTheScaledFont) {
  const DisplayScale scale(Dpi());
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  HWND picker = OpenFolderPicker(updater.Id(), ChildByText(dialog, kManual));
  ASSERT_NE(picker, nullptr) << "the folder picker did not open";
  ASSERT_TRUE(StartedAtTheScale(picker));

  ExpectClientSize(picker, {372, 262}, Dpi());
  ExpectCentred(picker);
  ExpectFolderPickerContents(picker, Dpi());
  Screenshot(picker, ShotName(L"folder-picker"));

  CloseAndExit(updater, picker, GetDlgItem(picker, IDCANCEL), dialog);
}

TEST_P(AtScale, MessageDialogFitsItsTextInTheScaledFont) {
  const DisplayScale scale(Dpi());
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  HWND box = OpenNotFoundMessage(updater.Id(), dialog);
  ASSERT_NE(box, nullptr) << "no not-found message";
  ASSERT_TRUE(StartedAtTheScale(box));
  ASSERT_EQ(ReadMessageBox(box).texts, std::vector<std::wstring>{kNotFoundText});

  ExpectMessageContents(box, Dpi());
  // Sized to its contents, the button centred.
  const Rect t = At(PartsOf(box).text);
  const Rect b = At(PartsOf(box).button);
  const int margin = Scaled(12, Dpi());
  const SIZE client = ClientSize(box);
  EXPECT_NEAR(client.cx, t.right + margin, 1) << "client width: the text and a margin";
  EXPECT_NEAR(client.cy, b.bottom + margin, 1) << "client height: the button and a margin";
  EXPECT_NEAR(b.left + b.right, client.cx, 1) << "the button is centred: " << b;
  ExpectCentred(box);
  Screenshot(box, ShotName(L"message"));

  CloseAndExit(updater, box, PartsOf(box).button, dialog);
}

INSTANTIATE_TEST_SUITE_P(Display, AtScale, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<int>& scale) {
                           return "dpi" + std::to_string(scale.param);
                         });

// ---- moved to a monitor of another scale -----------------------------------------------

// The updater starts at 96 dpi and is then told of other DPIs. From 144 to 192 the layout must
// come from the 96-dpi figures again: rescaling the 144-dpi ones would round differently.
struct DpiStep {
  int dpi;
  POINT at;  // where the system suggests the window goes
};
constexpr DpiStep kSteps[] = {{144, {40, 30}}, {192, {20, 10}}, {96, {60, 50}}};

// Tells `window`, shown at 96 dpi, of each step's DPI in turn with the rectangle the system
// suggests: its outer size scaled from the DPI before to the new one. The window takes the
// rectangle, and `expect_contents` finds what it holds laid out at the new DPI.
void ExpectLaidOutAgainAtEachStep(HWND window, const std::wstring& name,
                                  const std::function<void(int dpi)>& expect_contents) {
  int before = kDesignDpi;
  for (const DpiStep& step : kSteps) {
    SCOPED_TRACE(testing::Message() << "told " << step.dpi << " dpi");
    const Rect now = Outer(window);
    const Rect suggested{step.at.x, step.at.y,
                         step.at.x + MulDiv(now.right - now.left, step.dpi, before),
                         step.at.y + MulDiv(now.bottom - now.top, step.dpi, before)};
    ASSERT_TRUE(SendDpiChanged(window, step.dpi, suggested)) << "no answer";
    EXPECT_EQ(Outer(window), suggested);
    expect_contents(step.dpi);
    Screenshot(window, L"scale-change-" + std::to_wstring(Percent(step.dpi)) + L"-" + name);
    before = step.dpi;
  }
}

using DpiChangeTest = ScalingTest;

TEST_F(DpiChangeTest, MainWindowTakesTheSuggestedRectAndIsLaidOutAgain) {
  const DisplayScale scale(kDesignDpi);
  ASSERT_TRUE(scale.Set());
  ASSERT_TRUE(SetSetting(L"C:\\qm-e2e\\scaled game\\"));
  Updater updater(NulStream());
  const MainWindow main = FindMain(StartToMain(updater));
  ASSERT_NE(main.window, nullptr);
  ASSERT_TRUE(StartedAt(main.window, kDesignDpi));
  ExpectMainContents(main, kDesignDpi);
  ExpectLaidOutAgainAtEachStep(main.window, L"main-window",
                               [&](int dpi) { ExpectMainContents(main, dpi); });
  CloseBox(main.window);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

TEST_F(DpiChangeTest, LocationDialogTakesTheSuggestedRectAndIsLaidOutAgain) {
  const DisplayScale scale(kDesignDpi);
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(StartedAt(dialog, kDesignDpi));
  ExpectLocationDialogContents(dialog, kDesignDpi);
  ExpectLaidOutAgainAtEachStep(dialog, L"location-dialog",
                               [&](int dpi) { ExpectLocationDialogContents(dialog, dpi); });
  Click(ChildByText(dialog, kExit));
  EXPECT_EQ(updater.WaitExit(), 0u);
}

TEST_F(DpiChangeTest, FolderPickerTakesTheSuggestedRectAndIsLaidOutAgain) {
  const DisplayScale scale(kDesignDpi);
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  HWND picker = OpenFolderPicker(updater.Id(), ChildByText(dialog, kManual));
  ASSERT_NE(picker, nullptr) << "the folder picker did not open";
  ASSERT_TRUE(StartedAt(picker, kDesignDpi));
  ExpectFolderPickerContents(picker, kDesignDpi);
  ExpectLaidOutAgainAtEachStep(picker, L"folder-picker",
                               [&](int dpi) { ExpectFolderPickerContents(picker, dpi); });
  CloseAndExit(updater, picker, GetDlgItem(picker, IDCANCEL), dialog);
}

TEST_F(DpiChangeTest, MessageDialogTakesTheSuggestedRectAndIsLaidOutAgain) {
  const DisplayScale scale(kDesignDpi);
  ASSERT_TRUE(scale.Set());
  Updater updater(NulStream());
  HWND dialog = StartToDialog(updater);
  ASSERT_NE(dialog, nullptr);
  HWND box = OpenNotFoundMessage(updater.Id(), dialog);
  ASSERT_NE(box, nullptr) << "no not-found message";
  ASSERT_TRUE(StartedAt(box, kDesignDpi));
  ExpectMessageContents(box, kDesignDpi);
  ExpectLaidOutAgainAtEachStep(box, L"message", [&](int dpi) { ExpectMessageContents(box, dpi); });
  CloseAndExit(updater, box, PartsOf(box).button, dialog);
}

}  // namespace
