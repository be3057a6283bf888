// The main window and the whole run, worked as a person would against the real updater: the
// banner, the layout, the update and its completion message, the game folder found through the
// dialog at start-up or changed through "アップデート先変更", and the failures that are shown
// while the window stays usable. The written files are compared with those the updater carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "codec/payload_list.h"
#include "tests/support/win32/updater.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_test;

// The first `count` columns of every row of `image`.
std::vector<std::uint32_t> Columns(const Image& image, int count) {
  std::vector<std::uint32_t> kept;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < count; ++x) kept.push_back(image.At(x, y));
  }
  return kept;
}

bool Usable(HWND window) { return IsWindowVisible(window) && IsWindowEnabled(window); }

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() { CleanUp({kGames}); }

  static MainWindow WaitMain(const Updater& updater) {
    HWND window = WaitWindow(updater.Id(), kMainCaption);
    EXPECT_NE(window, nullptr) << "the main window did not open";
    if (!window) return {};
    const MainWindow main = FindMain(window);
    EXPECT_TRUE(main.banner && main.start_button && main.exit_button && main.change_folder_button);
    return main;
  }

  // Waits for the message box of the updater, checks its title, icon, text and single "OK" (and
  // its owner, when given), and dismisses it.
  static void ExpectMessage(const Updater& updater, const wchar_t* title, const char* icon,
                            const std::wstring& text, const wchar_t* shot = nullptr,
                            HWND owner = nullptr) {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr) << "no message box";
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, title);
    EXPECT_EQ(IconShown(box), icon);
    EXPECT_EQ(v.texts, std::vector<std::wstring>{text});
    EXPECT_EQ(v.captions, std::vector<std::wstring>{L"OK"});
    if (owner) {
      EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    }
    if (shot) Screenshot(box, shot);
    Click(v.buttons.at(0));
    EXPECT_TRUE(Eventually([&] { return Gone(box); }));
  }

  static void ExpectError(const Updater& updater, const std::wstring& text,
                          const wchar_t* shot = nullptr, HWND owner = nullptr) {
    ExpectMessage(updater, kApplicationTitle, "error", text, shot, owner);
  }

  // Starts the update, confirms the completion message; the program then ends with 0.
  static void UpdateToCompletion(const Updater& updater, const MainWindow& main,
                                 const wchar_t* shot = nullptr) {
    Click(main.start_button);
    ExpectMessage(updater, kInformationTitle, "information", kUpdateComplete, shot);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
};

// ---- the run as a player makes it ------------------------------------------------------

TEST_F(MainWindowTest, WithSettingTheUpdateWritesTheFourFilesReportsAndEnds) {
  const fs::path game = InstallGame(L"installed");
  ASSERT_TRUE(SetSetting(WithSeparator(game)));
  ASSERT_EQ(ContentsOf(game), Installed());
  for (const yp::Payload& t : yp::kPayloadList) {
    ASSERT_FALSE(Original(t.resource).empty()) << t.resource;
  }

  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  const MainWindow main = WaitMain(updater);
  ASSERT_NE(main.window, nullptr);
  EXPECT_EQ(VisibleWindow(updater.Id(), kDialogCaption), nullptr);
  Screenshot(main.window, L"main-window");

  UpdateToCompletion(updater, main, L"main-completion-message");
  // The four files byte for byte, the marker untouched, nothing else left in the folder.
  EXPECT_EQ(ContentsOf(game), Updated());
  EXPECT_EQ(ReadSetting(), WithSeparator(game));
}

// Without a setting the dialog comes first; the folder it stores is the one the update writes
// into. Closed without a result, it ends the program before the main window takes input.
TEST_F(MainWindowTest, WithoutSettingTheDialogFindsTheFolderTheUpdateThenWritesInto) {
  enum class How { Search, Manual, Exit };
  struct Case {
    const char* what;
    How how;
  };
  const Case cases[] = {
      {"automatic search", How::Search},
      {"manual selection", How::Manual},
      {"dialog left with its exit button", How::Exit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    const fs::path game = InstallGame(L"unrecorded");
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(VisibleWindow(updater.Id(), kMainCaption), nullptr);

    std::optional<std::wstring> stored;
    switch (c.how) {
      case How::Search:
        Screenshot(dialog, L"main-dialog-at-start");
        Click(ChildByText(dialog, kSearch));
        // Found on the prefix's C: drive, below its root: the root keeps its separator.
        stored = L"C:\\\\qm-e2e\\games\\unrecorded\\";
        break;
      case How::Manual:
        ASSERT_TRUE(
            ChooseFolderManually(updater.Id(), ChildByText(dialog, kManual), game.wstring()));
        stored = WithSeparator(game);
        break;
      case How::Exit:
        Click(ChildByText(dialog, kExit));
        EXPECT_EQ(updater.WaitExit(), 0u);
        EXPECT_EQ(ReadSetting(), std::nullopt);
        EXPECT_EQ(ContentsOf(game), Installed());
        continue;
    }
    const MainWindow main = WaitMain(updater);
    ASSERT_NE(main.window, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(ReadSetting(), stored);
    EXPECT_EQ(ContentsOf(game), Installed());
    UpdateToCompletion(updater, main);
    EXPECT_EQ(ContentsOf(game), Updated());
  }
}

// The folder chosen through "アップデート先変更" is the one an update started next writes
// into; a dialog left without a choice keeps the folder of before.
TEST_F(MainWindowTest, ChangedDestinationIsWhereTheNextUpdateWrites) {
  struct Case {
    const char* what;
    bool choose;
  };
  const Case cases[] = {{"a new folder chosen", true}, {"dialog left with its exit button", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    const fs::path before = InstallGame(L"before");
    const fs::path chosen = InstallGame(L"chosen");
    ASSERT_TRUE(SetSetting(WithSeparator(before)));
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    const MainWindow main = WaitMain(updater);
    ASSERT_NE(main.window, nullptr);

    Click(main.change_folder_button);
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(main.window));
    if (c.choose) {
      ASSERT_TRUE(
          ChooseFolderManually(updater.Id(), ChildByText(dialog, kManual), chosen.wstring()));
    } else {
      Click(ChildByText(dialog, kExit));
    }
    ASSERT_TRUE(Eventually([&] { return Gone(dialog) && Usable(main.window); }));

    UpdateToCompletion(updater, main);
    const fs::path target = c.choose ? chosen : before;
    const fs::path other = c.choose ? before : chosen;
    EXPECT_EQ(ReadSetting(), WithSeparator(target));
    EXPECT_EQ(ContentsOf(target), Updated());
    EXPECT_EQ(ContentsOf(other), Installed());
  }
}

// A target the game holds open cannot be replaced: the error is shown, nothing in the folder
// has changed, the window stays usable, and a second try once the file is free completes.
TEST_F(MainWindowTest, FileInUseIsShownAndTheUpdateSucceedsOnceItIsFree) {
  const fs::path game = InstallGame(L"held");
  ASSERT_TRUE(SetSetting(WithSeparator(game)));
  const fs::path held_file = game / L"mg_gra3.mbl";
  HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  const MainWindow main = WaitMain(updater);
  ASSERT_NE(main.window, nullptr);
  Click(main.start_button);
  // Over the main window, which it keeps from taking input meanwhile.
  ExpectError(updater, L"ファイル " + held_file.wstring() + L" を作成できません.",
              L"main-update-error", main.window);
  EXPECT_TRUE(Usable(main.window));
  EXPECT_EQ(updater.WaitExit(std::chrono::milliseconds(0)), std::nullopt);

  CloseHandle(held);
  EXPECT_EQ(ContentsOf(game), Installed());
  UpdateToCompletion(updater, main);
  EXPECT_EQ(ContentsOf(game), Updated());
}

// A setting of a non-string type fails both reads; each failure is shown and the run goes on.
// The dialog in between either stores a folder (the second read then succeeds) or not (the
// window opens without a folder, and the update refuses to start).
TEST_F(MainWindowTest, SettingOfWrongTypeIsShownThenTheDialogDecides) {
  struct Case {
    const char* what;
    bool choose;
  };
  const Case cases[] = {{"a folder chosen", true}, {"dialog left with its exit button", false}};
  const std::wstring wrong_type = L"'GameDir' のデータ型が不正です.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    const fs::path game = InstallGame(L"retyped");
    const DWORD number = 7;
    ASSERT_TRUE(WriteSetting(REG_DWORD, &number, sizeof(number)));
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    ExpectError(updater, wrong_type);
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr);
    if (c.choose) {
      ASSERT_TRUE(ChooseFolderManually(updater.Id(), ChildByText(dialog, kManual), game.wstring()));
      const MainWindow main = WaitMain(updater);
      ASSERT_NE(main.window, nullptr);
      UpdateToCompletion(updater, main);
      EXPECT_EQ(ContentsOf(game), Updated());
      continue;
    }
    Click(ChildByText(dialog, kExit));
    ExpectError(updater, wrong_type);
    const MainWindow main = WaitMain(updater);
    ASSERT_NE(main.window, nullptr);
    Click(main.start_button);
    ExpectError(updater, L"アップデート先フォルダが設定されていません.");
    EXPECT_TRUE(Usable(main.window));
    // Nothing written beside the updater either.
    for (const yp::Payload& t : yp::kPayloadList)
      EXPECT_FALSE(fs::exists(fs::path(kWork) / t.file));
    EXPECT_EQ(ContentsOf(game), Installed());
    Click(main.exit_button);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
}

// ---- layout and banner -----------------------------------------------------------------

TEST_F(MainWindowTest, LayoutCaptionsTabOrderAndFocus) {
  ASSERT_TRUE(SetSetting(WithSeparator(InstallGame(L"layout"))));
  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  const MainWindow main = WaitMain(updater);
  ASSERT_NE(main.window, nullptr);

  RECT outer;
  GetWindowRect(main.window, &outer);
  EXPECT_EQ(outer.right - outer.left, 534);
  EXPECT_EQ(outer.bottom - outer.top, 272);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 534) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 272) / 2);
  EXPECT_TRUE(HasStyle(main.window,
                       WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));

  struct Expected {
    HWND control;
    const wchar_t* window_class;
    const wchar_t* caption;
    RECT at;  // left, top, right, bottom in the client area
  };
  const Expected table[] = {
      {main.banner, kPictureClass, L"", {8, 8, 8 + 512, 8 + 185}},
      {main.start_button, L"Button", kStart, {8, 200, 8 + 113, 200 + 33}},
      {main.exit_button, L"Button", kExit, {432, 200, 432 + 83, 200 + 33}},
      {main.change_folder_button, L"Button", kChangeDestination, {296, 200, 296 + 113, 200 + 33}},
  };
  EXPECT_EQ(Children(main.window).size(), std::size(table));
  for (const Expected& e : table) {
    SCOPED_TRACE(testing::Message() << "control at " << e.at.left << "," << e.at.top);
    ASSERT_NE(e.control, nullptr);
    EXPECT_EQ(ClassOf(e.control), e.window_class);
    EXPECT_EQ(TextOf(e.control), e.caption);
    const RECT r = ChildRect(e.control);
    EXPECT_EQ(r.left, e.at.left);
    EXPECT_EQ(r.top, e.at.top);
    EXPECT_EQ(r.right, e.at.right);
    EXPECT_EQ(r.bottom, e.at.bottom);
  }

  EXPECT_TRUE(
      Eventually([&] { return FocusOf(updater.ThreadId()) == main.start_button; }, kMoment));
  EXPECT_EQ(GetNextDlgTabItem(main.window, main.start_button, FALSE), main.exit_button);
  EXPECT_EQ(GetNextDlgTabItem(main.window, main.exit_button, FALSE), main.change_folder_button);
  EXPECT_EQ(GetNextDlgTabItem(main.window, main.change_folder_button, FALSE), main.start_button);

  // The window's own colour shows in the margin left of the picture.
  const Image shot = Capture(main.window);
  POINT margin{4, 100};
  ClientToScreen(main.window, &margin);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t face_rgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  EXPECT_EQ(shot.At(margin.x - outer.left, margin.y - outer.top), face_rgb);
  Click(main.exit_button);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// Wine gives a desktop of its own the screen size that its registry entry names, so the
// updater can be shown a screen smaller than its window: the centre is computed from the outer
// size, truncated toward zero, and applied even when negative. A screen too small for the
// window's frame makes the system shrink the window to the screen and its frame first.
// A process that has had a thread on such a desktop draws and reads the screen through it from
// then on, so these cases run in a driver process of their own (main_window.cmake).
using MainWindowSmallScreenTest = MainWindowTest;

TEST_F(MainWindowSmallScreenTest, NegativeCentreIsApplied) {
  // Every process started after one of these desktops sees its size as the screen's; the display
  // mode, unchanged, is set again at the end, however the test ends, to give the drivers after
  // this one the whole screen back.
  struct ScreenGivenBack {
    ~ScreenGivenBack() { RestoreDisplayMode(); }
  } screen_given_back;
  ASSERT_TRUE(SetSetting(WithSeparator(InstallGame(L"small screen"))));
  constexpr wchar_t kDesktops[] = L"Software\\Wine\\Explorer\\Desktops";
  struct Case {
    const wchar_t* desktop;
    const wchar_t* size;
    SIZE screen;
    std::optional<POINT> expected;  // where the window keeps its size
  };
  const Case cases[] = {
      // -1 / 2 is 0: rounding down would give -1.
      {L"qm-e2e-533x271", L"533x271", {533, 271}, POINT{0, 0}},
      // -3 / 2 is -1: rounding down would give -2.
      {L"qm-e2e-531x269", L"531x269", {531, 269}, POINT{-1, -1}},
      {L"qm-e2e-400x200", L"400x200", {400, 200}, std::nullopt},
  };
  HKEY desktops;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kDesktops, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &desktops, nullptr),
            ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << fs::path(c.size).string());
    RegSetValueExW(desktops, c.desktop, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.size),
                   static_cast<DWORD>((wcslen(c.size) + 1) * sizeof(wchar_t)));
    HDESK desktop = CreateDesktopW(c.desktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(desktop, nullptr);
    {
      Updater updater(NulStream(), c.desktop);
      ASSERT_TRUE(updater.Started());
      // Windows are found from a thread on their desktop; a new thread has no windows of its
      // own, so it may move there.
      std::optional<RECT> outer;
      std::thread([&] {
        if (!SetThreadDesktop(desktop)) return;
        HWND main = nullptr;
        Eventually([&] {
          main = FindWindowW(nullptr, kMainCaption);
          return main && IsWindowVisible(main);
        });
        if (!main) return;
        RECT r;
        GetWindowRect(main, &r);
        outer = r;
        CloseBox(main);
      }).join();
      ASSERT_TRUE(outer.has_value()) << "the main window did not open";
      const SIZE size{outer->right - outer->left, outer->bottom - outer->top};
      if (c.expected) {
        EXPECT_EQ(size.cx, 534);
        EXPECT_EQ(size.cy, 272);
        EXPECT_EQ(outer->left, c.expected->x);
        EXPECT_EQ(outer->top, c.expected->y);
      } else {
        EXPECT_LT(size.cx, 534);
        EXPECT_LT(outer->left, 0);
        EXPECT_LT(outer->top, 0);
        EXPECT_EQ(outer->left, (c.screen.cx - size.cx) / 2);
        EXPECT_EQ(outer->top, (c.screen.cy - size.cy) / 2);
      }
      EXPECT_EQ(updater.WaitExit(), 0u);
    }
    CloseDesktop(desktop);
    RegDeleteValueW(desktops, c.desktop);
  }
  RegCloseKey(desktops);
}

// The controls cover 520 x 233 of the client area: any smaller client brings a scroll bar for
// that direction (and the bar's room may bring the other). The controls never move or stretch,
// and the banner stays as drawn.
TEST_F(MainWindowTest, ResizingKeepsTheControlsAndScrollsBelowTheirArea) {
  ASSERT_TRUE(SetSetting(WithSeparator(InstallGame(L"resized"))));
  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  const MainWindow main = WaitMain(updater);
  ASSERT_NE(main.window, nullptr);

  RECT outer;
  RECT client;
  GetWindowRect(main.window, &outer);
  GetClientRect(main.window, &client);
  const SIZE frame{(outer.right - outer.left) - client.right,
                   (outer.bottom - outer.top) - client.bottom};
  const Image banner = Capture(main.banner);
  std::vector<RECT> places;
  for (HWND c : Children(main.window)) places.push_back(ChildRect(c));

  struct Case {
    SIZE client;  // without bars
    bool horizontal;
    bool vertical;
  };
  const Case cases[] = {
      {{520, 233}, false, false}, {{519, 300}, true, false}, {{600, 232}, false, true},
      {{800, 600}, false, false}, {{519, 233}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "client " << c.client.cx << "x" << c.client.cy);
    SetWindowPos(main.window, nullptr, 0, 0, c.client.cx + frame.cx, c.client.cy + frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(Eventually(
        [&] {
          return HasStyle(main.window, WS_HSCROLL) == c.horizontal &&
                 HasStyle(main.window, WS_VSCROLL) == c.vertical;
        },
        kMoment));
    std::vector<RECT> now;
    for (HWND w : Children(main.window)) now.push_back(ChildRect(w));
    EXPECT_TRUE(std::equal(places.begin(), places.end(), now.begin(), now.end(),
                           [](const RECT& a, const RECT& b) { return EqualRect(&a, &b); }));
    // What of the picture the client area shows, against the same part of the banner before.
    GetClientRect(main.window, &client);
    const int shown = std::min<int>(banner.width, client.right - ChildRect(main.banner).left);
    EXPECT_EQ(Columns(Capture(main.banner), shown), Columns(banner, shown));
  }
  Screenshot(main.window, L"main-scroll-bars");

  // Scrolled to the far end, the controls' right and bottom edges meet the client area's.
  SendMessageW(main.window, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessageW(main.window, WM_VSCROLL, SB_BOTTOM, 0);
  GetClientRect(main.window, &client);
  EXPECT_EQ(ChildRect(main.banner).right, client.right);
  EXPECT_EQ(ChildRect(main.start_button).bottom, client.bottom);
  CloseBox(main.window);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// The banner as shown: blue fading row by row to nearly black, ((185 - r) * 255) / 185 in row
// r, with red and green 0, everywhere but where the four white lines are written.
TEST_F(MainWindowTest, BannerIsTheGradientWithTheFourLinesInWhite) {
  ASSERT_TRUE(SetSetting(WithSeparator(InstallGame(L"banner"))));
  Updater updater(NulStream());
  ASSERT_TRUE(updater.Started());
  const MainWindow main = WaitMain(updater);
  ASSERT_NE(main.window, nullptr);
  const Image banner = Capture(main.banner);
  ASSERT_EQ(banner.width, 512);
  ASSERT_EQ(banner.height, 185);

  const auto gradient = [&](int row) {
    return static_cast<std::uint32_t>(((banner.height - row) * 255) / banner.height);
  };
  EXPECT_EQ(gradient(0), 255u);
  EXPECT_EQ(gradient(92), 128u);
  EXPECT_EQ(gradient(184), 1u);

  constexpr int kLineTops[] = {10, 30, 80, 130};
  constexpr int kCellHeight = 16;
  const auto in_line = [&](int row) {
    return std::any_of(std::begin(kLineTops), std::end(kLineTops),
                       [&](int top) { return row >= top && row < top + kCellHeight; });
  };
  int stray = 0;
  for (int y = 0; y < banner.height; ++y) {
    for (int x = 0; x < banner.width; ++x) {
      const bool text_may_be_here = x >= 10 && in_line(y);
      if (!text_may_be_here && banner.At(x, y) != gradient(y)) ++stray;
    }
  }
  EXPECT_EQ(stray, 0) << "pixels off the gradient outside the lines' cells";
  // The column at the right edge is clear of text in every row.
  for (int y : {0, 92, 184}) EXPECT_EQ(banner.At(500, y), gradient(y)) << "row " << y;

  for (int top : kLineTops) {
    int white = 0;
    for (int y = top; y < top + kCellHeight; ++y) {
      for (int x = 10; x < banner.width; ++x) white += banner.At(x, y) == 0xFFFFFFu;
    }
    EXPECT_GT(white, 50) << "line at " << top;
  }
  Click(main.exit_button);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

}  // namespace
