// Works the real updater as a person would: starts it, finds its windows by caption, reads
// their texts and geometry, clicks its buttons, and checks the registry setting it leaves.
// Runs inside a Wine prefix from C:\qm-e2e, beside a copy of the updater.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/win32/updater.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_test;

constexpr wchar_t kAbort[] = L"中止";
constexpr wchar_t kNotFoundText[] = L"ＨＤＤ上にアップデート対象を発見できませんでした。";

// ---- windows ---------------------------------------------------------------------------

int Width(const RECT& r) { return r.right - r.left; }

// ---- the location dialog and the message dialog ---------------------------------

struct Dialog {
  HWND window = nullptr;
  HWND search_button = nullptr;
  HWND manual_button = nullptr;
  HWND exit_button = nullptr;
  HWND progress = nullptr;  // the progress text: the label whose row is below the buttons
};

Dialog FindDialog(HWND window) {
  Dialog d{window, ChildByText(window, kSearch), ChildByText(window, kManual),
           ChildByText(window, kExit), nullptr};
  if (!d.search_button) d.search_button = ChildByText(window, kAbort);
  for (HWND c : Children(window)) {
    if (ClassOf(c) == kLabelClass && ChildRect(c).top > ChildRect(d.exit_button).bottom)
      d.progress = c;
  }
  return d;
}

bool IsIdle(const Dialog& d) {
  return TextOf(d.search_button) == kSearch && IsWindowEnabled(d.manual_button) &&
         IsWindowEnabled(d.exit_button);
}

bool IsSearching(const Dialog& d) {
  return TextOf(d.search_button) == kAbort && !IsWindowEnabled(d.manual_button) &&
         !IsWindowEnabled(d.exit_button);
}

// ---- planted folders -------------------------------------------------------------------

void Plant(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::FILE* f = _wfopen(file.c_str(), L"wb");
  ASSERT_NE(f, nullptr) << file;
  std::fclose(f);
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() { CleanUp({kPlanted, kRootMarker}); }

  // Starts the updater with no setting and returns its location dialog.
  Dialog StartToDialog(Updater& updater) {
    EXPECT_TRUE(updater.Started());
    HWND window = WaitWindow(updater.Id(), kDialogCaption);
    EXPECT_NE(window, nullptr) << "the location dialog did not open";
    return window ? FindDialog(window) : Dialog{};
  }

  // Dismisses the not-found message and checks what it said.
  void ExpectNotFoundMessage(const Updater& updater, const Dialog& dialog,
                             const wchar_t* shot = nullptr) {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr) << "no not-found message";
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, L"情報");
    EXPECT_EQ(v.texts, std::vector<std::wstring>{kNotFoundText});
    EXPECT_EQ(v.captions, std::vector<std::wstring>{L"中止(&A)"});
    EXPECT_EQ(IconShown(box), "information");
    // The message comes before the dialog returns to idle.
    EXPECT_TRUE(IsSearching(dialog));
    if (shot) {
      Screenshot(box, shot);
      Screenshot(dialog.window, L"dialog-searching");
    }
    Click(v.buttons.at(0));
    EXPECT_TRUE(Eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
    EXPECT_TRUE(Eventually([&] { return IsIdle(dialog); }));
  }

  // Closes the dialog and the main window that then has no game folder: the program ends.
  void ExpectEndsAfterExit(const Updater& updater, const Dialog& dialog) {
    Click(dialog.exit_button);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
};

// ---- start-up --------------------------------------------------------------------------

TEST_F(UpdaterTest, SecondInstanceEndsWithCodeOneWhileFirstRunsAndStartsAfterIt) {
  {
    Updater first;
    const Dialog dialog = StartToDialog(first);
    ASSERT_NE(dialog.window, nullptr);

    Updater second;
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitExit(), 1u);
    EXPECT_EQ(VisibleWindow(first.Id(), kDialogCaption), dialog.window);

    ExpectEndsAfterExit(first, dialog);
  }
  Updater again;
  const Dialog dialog = StartToDialog(again);
  ASSERT_NE(dialog.window, nullptr);
  ExpectEndsAfterExit(again, dialog);
}

TEST_F(UpdaterTest, WithoutSettingDialogOpensFirstAndClosingItEndsTheProgram) {
  struct Case {
    const char* how;
    void (*close)(const Dialog&);
  };
  const Case cases[] = {
      {"exit button", [](const Dialog& d) { Click(d.exit_button); }},
      {"close box", [](const Dialog& d) { CloseBox(d.window); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Updater updater;
    const Dialog dialog = StartToDialog(updater);
    ASSERT_NE(dialog.window, nullptr);
    EXPECT_EQ(VisibleWindow(updater.Id(), kMainCaption), nullptr);
    c.close(dialog);
    EXPECT_EQ(updater.WaitExit(), 0u);
    EXPECT_EQ(ReadSetting(), std::nullopt);
  }
}

// The main window: centred by its outer size; scroll bars while its client area is smaller
// than its controls cover, gone again when it is large enough.
TEST_F(UpdaterTest, WithSettingMainWindowOpensWithoutDialog) {
  ASSERT_TRUE(SetSetting(L"C:\\somewhere\\"));
  Updater updater;
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(VisibleWindow(updater.Id(), kDialogCaption), nullptr);

  RECT outer;
  GetWindowRect(main, &outer);
  EXPECT_EQ(outer.right - outer.left, 534);
  EXPECT_EQ(outer.bottom - outer.top, 272);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 534) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - 272) / 2);
  EXPECT_FALSE(HasStyle(main, WS_HSCROLL));
  EXPECT_FALSE(HasStyle(main, WS_VSCROLL));

  SetWindowPos(main, nullptr, 0, 0, 240, 140, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(Eventually([&] { return HasStyle(main, WS_HSCROLL) && HasStyle(main, WS_VSCROLL); },
                         kMoment));
  SetWindowPos(main, nullptr, 0, 0, 534, 272, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(Eventually([&] { return !HasStyle(main, WS_HSCROLL) && !HasStyle(main, WS_VSCROLL); },
                         kMoment));

  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// The decoder's progress dots reach the standard error the updater was started with, though
// it has no console of its own.
TEST_F(UpdaterTest, ProgressDotsReachARedirectedStandardError) {
  const std::wstring game = std::wstring(kPlanted) + L"\\dots game";
  const std::wstring log = std::wstring(kPlanted) + L"\\stderr.txt";
  Plant(fs::path(game) / L"mg_data.mbl");
  ASSERT_TRUE(SetSetting(game + L"\\"));
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE file = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritable, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    Updater updater(file);
    HWND main = WaitWindow(updater.Id(), kMainCaption);
    ASSERT_NE(main, nullptr);
    Click(ChildByText(main, L"アップデート開始"));
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr);
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.texts, std::vector<std::wstring>{L"アップデート完了しました"});
    Click(v.buttons.at(0));
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
  CloseHandle(file);
  std::string written;
  if (std::FILE* in = _wfopen(log.c_str(), L"rb")) {
    for (int c; (c = std::fgetc(in)) != EOF;) written += static_cast<char>(c);
    std::fclose(in);
  }
  EXPECT_FALSE(written.empty());
  EXPECT_EQ(written.find_first_not_of('.'), std::string::npos) << written;
}

// A setting of a non-string type makes both reads fail: each failure is shown by the default
// exception display, and the program goes on (the dialog, then the main window).
TEST_F(UpdaterTest, UserFacingErrorsAreShownAndTheProgramGoesOn) {
  const DWORD number = 7;
  ASSERT_TRUE(WriteSetting(REG_DWORD, &number, sizeof(number)));
  Updater updater;
  const auto expect_error_box = [&](const wchar_t* shot) {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr);
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, L"quillmoor-update");
    EXPECT_EQ(v.texts, std::vector<std::wstring>{L"'GameDir' のデータ型が不正です."});
    EXPECT_EQ(v.captions, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(IconShown(box), "error");
    if (shot) Screenshot(box, shot);
    Click(v.buttons.at(0));
  };
  expect_error_box(L"error-display");
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  Click(dialog.exit_button);
  expect_error_box(nullptr);
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  EXPECT_NE(main, nullptr);
  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// ---- the dialog's layout ---------------------------------------------------------------

TEST_F(UpdaterTest, DialogLayoutCaptionsAndFocus) {
  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);

  RECT client;
  GetClientRect(dialog.window, &client);
  EXPECT_EQ(client.right, 418);
  EXPECT_EQ(client.bottom, 175);
  EXPECT_TRUE(HasStyle(dialog.window, WS_CAPTION | WS_SYSMENU));
  // The only window of the updater at start-up: a taskbar button of its own.
  EXPECT_TRUE(GetWindowLongPtrW(dialog.window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_FALSE(HasStyle(dialog.window, WS_MINIMIZEBOX));
  EXPECT_FALSE(HasStyle(dialog.window, WS_MAXIMIZEBOX));
  EXPECT_FALSE(HasStyle(dialog.window, WS_THICKFRAME));

  RECT outer;
  GetWindowRect(dialog.window, &outer);
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);

  struct Expected {
    const wchar_t* caption;
    const wchar_t* window_class;
    RECT at;  // left, top, right, bottom in the client area
  };
  const Expected table[] = {
      {L"インストールが正常に行われていないか、ドライブ構成が変更されたなどの理由",
       kLabelClass,
       {8, 16, 8 + 399, 16 + 12}},
      {L"により、ここでインストール先フォルダを指定していただく必要がございます。",
       kLabelClass,
       {8, 32, 8 + 381, 32 + 12}},
      {L"・[自動検索] では多少時間がかかります。", kLabelClass, {8, 56, 8 + 213, 56 + 12}},
      {L"・固定ディスク（通常のハードディスク）以外にインストールされている場合、",
       kLabelClass,
       {8, 72, 8 + 375, 72 + 12}},
      {L"[手動設定] を行う必要があります。", kLabelClass, {16, 88, 16 + 177, 88 + 12}},
      {kSearch, L"Button", {8, 112, 8 + 89, 112 + 33}},
      {kManual, L"Button", {120, 112, 120 + 91, 112 + 33}},
      {kExit, L"Button", {328, 112, 328 + 81, 112 + 33}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(testing::Message() << "control at " << e.at.left << "," << e.at.top);
    HWND c = ChildByText(dialog.window, e.caption);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ClassOf(c), e.window_class);
    EXPECT_EQ(SystemTextOf(c), e.caption) << "what other programs read";
    const RECT r = ChildRect(c);
    EXPECT_EQ(r.left, e.at.left);
    EXPECT_EQ(r.top, e.at.top);
    EXPECT_EQ(r.right, e.at.right);
    EXPECT_EQ(r.bottom, e.at.bottom);
  }

  // The empty progress label: at its place, as large as one space of its font.
  ASSERT_NE(dialog.progress, nullptr);
  EXPECT_EQ(TextOf(dialog.progress), L"");
  const RECT label = ChildRect(dialog.progress);
  const SIZE space = Measure(L" ");
  EXPECT_EQ(label.left, 8);
  EXPECT_EQ(label.top, 152);
  EXPECT_EQ(label.right - label.left, space.cx);
  EXPECT_EQ(label.bottom - label.top, space.cy);

  // Tab order: the three buttons in turn; the first has the focus.
  EXPECT_EQ(FocusOf(updater.ThreadId()), dialog.search_button);
  EXPECT_EQ(GetNextDlgTabItem(dialog.window, dialog.search_button, FALSE), dialog.manual_button);
  EXPECT_EQ(GetNextDlgTabItem(dialog.window, dialog.manual_button, FALSE), dialog.exit_button);
  EXPECT_EQ(GetNextDlgTabItem(dialog.window, dialog.exit_button, FALSE), dialog.search_button);

  EXPECT_FALSE(HasStyle(dialog.window, WS_HSCROLL));
  EXPECT_FALSE(HasStyle(dialog.window, WS_VSCROLL));
  Screenshot(dialog.window, L"dialog-idle");
  ExpectEndsAfterExit(updater, dialog);
}

// ---- the automatic search --------------------------------------------------------------

TEST_F(UpdaterTest, SearchFindsThePlantedFolderAndTheNextShowingIsIdle) {
  Plant(fs::path(kPlanted) / L"game" / L"MG_Data.mbl");
  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  Click(dialog.search_button);

  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr) << "the search did not end with the main window";
  EXPECT_FALSE(IsWindowVisible(dialog.window));
  EXPECT_EQ(ReadSetting(), L"C:\\\\qm-e2e\\planted\\game\\");

  // Shown again through the main window: idle, the last progress text kept.
  Click(ChildByText(main, kChangeDestination));
  ASSERT_NE(WaitWindow(updater.Id(), kDialogCaption), nullptr);
  EXPECT_TRUE(IsIdle(dialog));
  // Over the main window: owned by it, in its taskbar button.
  EXPECT_EQ(GetWindow(dialog.window, GW_OWNER), main);
  EXPECT_FALSE(GetWindowLongPtrW(dialog.window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(TextOf(dialog.progress),
            std::wstring(kProgressPrefix) + L"C:\\\\qm-e2e\\planted\\game");
  EXPECT_EQ(SystemTextOf(dialog.progress), TextOf(dialog.progress)) << "what other programs read";
  EXPECT_FALSE(IsWindowEnabled(main));
  Screenshot(dialog.window, L"dialog-second-showing");
  Click(dialog.exit_button);
  EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(dialog.window) && IsWindowEnabled(main); }));
  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

TEST_F(UpdaterTest, SearchWithoutMarkerShowsNotFoundThenIdle) {
  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  Click(dialog.search_button);
  ExpectNotFoundMessage(updater, dialog, L"not-found-message");
  EXPECT_EQ(TextOf(dialog.progress).rfind(kProgressPrefix, 0), 0u);
  EXPECT_EQ(ReadSetting(), std::nullopt);
  ExpectEndsAfterExit(updater, dialog);
}

// The abort and the close request are queued right behind the click that starts the pass, so
// they arrive while the root of C: is entered: only the file names in that root are still
// compared. A marker deeper down is never reached; one in the root is.
TEST_F(UpdaterTest, AbortLetInAtTheRootStopsThePass) {
  struct Case {
    const char* what;
    const wchar_t* marker;
    int extra_clicks;  // further clicks behind the abort: they start no second pass
    std::optional<std::wstring> stored;
  };
  const Case cases[] = {
      {"marker deep", L"C:\\qm-e2e\\planted\\deep\\mg_data.mbl", 0, std::nullopt},
      {"marker deep, clicked again", L"C:\\qm-e2e\\planted\\deep\\mg_data.mbl", 1, std::nullopt},
      {"marker in the root", kRootMarker, 0, L"C:\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Plant(c.marker);
    Updater updater;
    const Dialog dialog = StartToDialog(updater);
    ASSERT_NE(dialog.window, nullptr);
    ASSERT_TRUE(ClickAtOnce(std::vector<HWND>(2 + c.extra_clicks, dialog.search_button)));
    if (c.stored) {
      ASSERT_NE(WaitWindow(updater.Id(), kMainCaption), nullptr);
      EXPECT_FALSE(IsWindowVisible(dialog.window));
      EXPECT_TRUE(IsIdle(dialog));
    } else {
      ExpectNotFoundMessage(updater, dialog);
      EXPECT_EQ(TextOf(dialog.progress), std::wstring(kProgressPrefix) + L"C:\\");
      // No second pass, no second message.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_TRUE(TopWindows(updater.Id(), kMessageClass).empty());
      EXPECT_TRUE(IsIdle(dialog));
    }
    EXPECT_EQ(ReadSetting(), c.stored);
  }
}

// The manual selection and exit buttons are disabled during a pass; clicks sent to them all
// the same (queued behind the start, let in at the root) open nothing and end nothing.
TEST_F(UpdaterTest, OtherButtonsStartNothingDuringThePass) {
  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  ASSERT_TRUE(ClickAtOnce({dialog.search_button, dialog.manual_button, dialog.search_button}));
  ExpectNotFoundMessage(updater, dialog);
  EXPECT_EQ(VisibleWindow(updater.Id(), L"フォルダの選択"), nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog.window));
  ExpectEndsAfterExit(updater, dialog);
}

TEST_F(UpdaterTest, ClosingDuringTheSearchStopsItWithoutMessage) {
  struct Case {
    const char* what;
    const wchar_t* marker;
    std::optional<std::wstring> stored;
  };
  const Case cases[] = {
      {"nothing met: the program ends", L"C:\\qm-e2e\\planted\\deep\\mg_data.mbl", std::nullopt},
      {"marker met in the run-out: stored, main window opens", kRootMarker, L"C:\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Plant(c.marker);
    Updater updater;
    const Dialog dialog = StartToDialog(updater);
    ASSERT_NE(dialog.window, nullptr);
    ASSERT_TRUE(PostAtOnce(dialog.window, [&] {
      Click(dialog.search_button);
      CloseBox(dialog.window);
    }));
    bool message_seen = false;
    HWND main = nullptr;
    const bool ended = Eventually([&] {
      message_seen = message_seen || !TopWindows(updater.Id(), kMessageClass).empty();
      main = VisibleWindow(updater.Id(), kMainCaption);
      return main != nullptr || updater.WaitExit(std::chrono::milliseconds(0)).has_value();
    });
    ASSERT_TRUE(ended);
    EXPECT_FALSE(message_seen);
    EXPECT_EQ(ReadSetting(), c.stored);
    if (c.stored) {
      ASSERT_NE(main, nullptr);
      CloseBox(main);
    }
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
}

// A progress text wider than the client area brings both scroll bars (the horizontal one
// leaves too little room below the label); a short one takes them away again.
TEST_F(UpdaterTest, LongProgressTextBringsScrollBarsAndShortOneRemovesThem) {
  const std::wstring long_name(70, L'長');
  const fs::path long_folder = fs::path(kPlanted) / long_name;
  for (int i = 0; i < 300; ++i) fs::create_directories(long_folder / std::to_wstring(i));

  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  Click(dialog.search_button);
  // Abort while the long path is shown: the text stays after the pass.
  ASSERT_TRUE(
      Eventually([&] { return TextOf(dialog.progress).find(long_name) != std::wstring::npos; }));
  Click(dialog.search_button);
  ExpectNotFoundMessage(updater, dialog);
  const std::wstring text = TextOf(dialog.progress);
  ASSERT_NE(text.find(long_name), std::wstring::npos);
  // The label's window: its text's size, on one line. The window follows the text within a
  // moment (the bars at once).
  const int width = Measure(text).cx;
  EXPECT_TRUE(Eventually([&] { return Width(ChildRect(dialog.progress)) == width; }, kMoment));
  const RECT label = ChildRect(dialog.progress);
  EXPECT_EQ(label.right - label.left, width);
  EXPECT_EQ(label.bottom - label.top, Measure(L" ").cy);
  EXPECT_GT(label.right - label.left, 410);
  EXPECT_TRUE(HasStyle(dialog.window, WS_HSCROLL));
  EXPECT_TRUE(HasStyle(dialog.window, WS_VSCROLL));
  Screenshot(dialog.window, L"dialog-scroll-bars");

  // Scrolled to the far right and bottom, the label's end and bottom come into view.
  SendMessageW(dialog.window, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessageW(dialog.window, WM_VSCROLL, SB_BOTTOM, 0);
  RECT client;
  GetClientRect(dialog.window, &client);
  const RECT scrolled = ChildRect(dialog.progress);
  EXPECT_EQ(scrolled.right, client.right);
  EXPECT_EQ(scrolled.bottom, client.bottom);
  SendMessageW(dialog.window, WM_HSCROLL, SB_TOP, 0);
  SendMessageW(dialog.window, WM_VSCROLL, SB_TOP, 0);

  // A pass aborted at the root leaves the short text "検索中 C:\" behind.
  ASSERT_TRUE(ClickAtOnce({dialog.search_button, dialog.search_button}));
  ExpectNotFoundMessage(updater, dialog);
  EXPECT_EQ(TextOf(dialog.progress), std::wstring(kProgressPrefix) + L"C:\\");
  EXPECT_FALSE(HasStyle(dialog.window, WS_HSCROLL));
  EXPECT_FALSE(HasStyle(dialog.window, WS_VSCROLL));
  EXPECT_EQ(ChildRect(dialog.progress).left, 8);
  EXPECT_EQ(ChildRect(dialog.progress).top, 152);
  ExpectEndsAfterExit(updater, dialog);
}

// "&" in a path underlines the next character and "&&" shows one "&"; the path itself is
// stored unchanged.
TEST_F(UpdaterTest, AmpersandInPathIsAPrefixOnScreenButStoredAsIs) {
  const std::wstring folder = std::wstring(kPlanted) + L"\\R&D && co";
  Plant(fs::path(folder) / L"mg_data.mbl");
  Updater updater;
  const Dialog dialog = StartToDialog(updater);
  ASSERT_NE(dialog.window, nullptr);
  Click(dialog.search_button);
  HWND main = WaitWindow(updater.Id(), kMainCaption);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(ReadSetting(), L"C:\\\\qm-e2e\\planted\\R&D && co\\");

  Click(ChildByText(main, kChangeDestination));
  ASSERT_NE(WaitWindow(updater.Id(), kDialogCaption), nullptr);
  const std::wstring text = TextOf(dialog.progress);
  EXPECT_EQ(text, std::wstring(kProgressPrefix) + L"C:\\\\qm-e2e\\planted\\R&D && co");
  // Sized as drawn with prefixes taken out, which is narrower than the raw text.
  const RECT label = ChildRect(dialog.progress);
  EXPECT_EQ(label.right - label.left, Measure(text).cx);
  EXPECT_LT(label.right - label.left, Measure(text, kWindowFontHeight, DT_NOPREFIX).cx);
  Screenshot(dialog.window, L"dialog-ampersand");
  Click(dialog.exit_button);
  EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(dialog.window); }));
  CloseBox(main);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

// ---- the manual selection --------------------------------------------------------------

TEST_F(UpdaterTest, ManualSelectionStoresOnlyAFolderWithTheMarker) {
  const std::wstring game = std::wstring(kPlanted) + L"\\manual game";
  const std::wstring empty = std::wstring(kPlanted) + L"\\manual empty";
  struct Case {
    const char* what;
    std::wstring folder;
    int button;  // IDOK or IDCANCEL
    std::optional<std::wstring> stored;
  };
  const Case cases[] = {
      {"folder with the marker", game, IDOK, game + L"\\"},
      {"folder without it: refused silently", empty, IDOK, std::nullopt},
      {"cancelled", game, IDCANCEL, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Plant(fs::path(game) / L"mg_data.mbl");
    fs::create_directories(empty);
    Updater updater;
    const Dialog dialog = StartToDialog(updater);
    ASSERT_NE(dialog.window, nullptr);
    HWND picker = OpenFolderPicker(updater.Id(), dialog.manual_button);
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(IsWindowEnabled(dialog.window));
    EnterFolder(picker, c.folder);
    Click(GetDlgItem(picker, c.button));
    EXPECT_TRUE(Eventually([&] { return Gone(picker); }));
    if (c.stored) {
      EXPECT_NE(WaitWindow(updater.Id(), kMainCaption), nullptr);
      EXPECT_FALSE(IsWindowVisible(dialog.window));
      EXPECT_EQ(ReadSetting(), c.stored);
      CloseBox(VisibleWindow(updater.Id(), kMainCaption));
      EXPECT_EQ(updater.WaitExit(), 0u);
    } else {
      // The dialog stays open and usable; nothing is said, nothing stored.
      EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(dialog.window) != FALSE; }));
      EXPECT_TRUE(IsWindowVisible(dialog.window));
      EXPECT_TRUE(TopWindows(updater.Id(), kMessageClass).empty());
      EXPECT_TRUE(IsIdle(dialog));
      EXPECT_EQ(ReadSetting(), std::nullopt);
      ExpectEndsAfterExit(updater, dialog);
    }
  }
}

// A folder name that does not exist brings our confirmation: only yes accepts the name (the
// folder is then made, and refused since it cannot hold the marker); no keeps the picker open.
TEST_F(UpdaterTest, ManualSelectionAsksBeforeCreatingAFolder) {
  const std::wstring missing = std::wstring(kPlanted) + L"\\new\\folder";
  struct Case {
    const char* what;
    std::size_t answer;  // index of the confirmation's button
    bool created;
  };
  const Case cases[] = {{"yes", 0, true}, {"no", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    Updater updater;
    const Dialog dialog = StartToDialog(updater);
    ASSERT_NE(dialog.window, nullptr);
    HWND picker = OpenFolderPicker(updater.Id(), dialog.manual_button);
    ASSERT_NE(picker, nullptr);
    EnterFolder(picker, missing);
    Click(GetDlgItem(picker, IDOK));

    HWND question = WaitWindow(updater.Id(), L"確認");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(ClassOf(question), kMessageClass);
    const MessageBoxView v = ReadMessageBox(question);
    EXPECT_EQ(v.texts,
              std::vector<std::wstring>{L"指定されたディレクトリが存在しません。作成しますか？"});
    EXPECT_EQ(v.captions, (std::vector<std::wstring>{L"はい(&Y)", L"いいえ(&N)"}));
    EXPECT_EQ(IconShown(question), "question");
    EXPECT_FALSE(IsWindowEnabled(picker));
    if (c.answer == 0) Screenshot(question, L"create-prompt");
    Click(v.buttons.at(c.answer));
    EXPECT_TRUE(Eventually([&] { return Gone(question); }));

    if (c.created) {
      EXPECT_TRUE(Eventually([&] { return Gone(picker); }));
    } else {
      EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(picker) != FALSE; }));
      EXPECT_TRUE(IsWindowVisible(picker));
      Click(GetDlgItem(picker, IDCANCEL));
      EXPECT_TRUE(Eventually([&] { return Gone(picker); }));
    }
    // The folder is made once the picker has returned.
    if (c.created) {
      EXPECT_TRUE(Eventually([&] { return fs::is_directory(missing); }));
    }
    EXPECT_EQ(fs::is_directory(missing), c.created);
    EXPECT_TRUE(Eventually([&] { return IsWindowEnabled(dialog.window) != FALSE; }));
    EXPECT_TRUE(IsWindowVisible(dialog.window));
    EXPECT_EQ(ReadSetting(), std::nullopt);
    ExpectEndsAfterExit(updater, dialog);
  }
}

}  // namespace
