// The updater under a player's hands: the keys on the windows as they open, and what the player
// does with the keyboard and the mouse while the update runs; the progress line of the search
// as it is left on the screen. Keys and mouse clicks go through the system's input queue, as a
// player's do; a posted click reaches a button even in a disabled window, as a program's would.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "codec/payload_list.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/updater.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_test;

// Long enough for a further message box to come up, or a refused close to take effect.
constexpr auto kSettle = std::chrono::milliseconds(500);
// Ample for an update of the sample files, or for the end after the last window has gone.
constexpr auto kShortJob = std::chrono::seconds(10);

// Whether every target holds new content, with nothing of the job's own left in the folder.
bool Updated(const fs::path& game) {
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(game)) ++files;
  return files == std::size(yp::kPayloadList) + 1 &&
         std::ranges::all_of(yp::kPayloadList, [&](auto& t) {
           const auto content = ReadWhole(game / t.file);
           return content && !content->empty() && *content != OldContent(t.file);
         });
}

bool Untouched(const fs::path& game) {
  return std::ranges::all_of(
      yp::kPayloadList, [&](auto& t) { return ReadWhole(game / t.file) == OldContent(t.file); });
}

// Whether the window's thread answers within a moment: a window whose thread is stuck in a job
// is neither painted nor moved, and the system soon calls it not responding.
bool Answers(HWND window) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) != 0;
}

// A target held open without sharing, as a virus scanner does for a moment: the update waits
// for it, so that the test can act while the job runs.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& file)
      : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Release(); }
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release() {
    if (Held()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_;
};

class InputTest : public ::testing::Test {
 protected:
  // The windows' pixels are read off the screen, which must be the display's whole.
  static void SetUpTestSuite() { RestoreDisplayMode(); }
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() { CleanUp({kGames, kPlanted, kRootMarker}); }

  static MainWindow StartToMain(const Updater& updater) {
    EXPECT_TRUE(updater.Started());
    HWND window = WaitWindow(updater.Id(), kMainCaption);
    EXPECT_NE(window, nullptr) << "the main window did not open";
    return window ? FindMain(window) : MainWindow{};
  }

  // Keys go to the foreground window: the one the updater has just opened.
  static bool InFront(HWND window) {
    return Eventually([&] { return GetForegroundWindow() == window; }, kMoment);
  }
};

// ---- keys on the windows as they open ------------------------------------------------------

// Enter presses the button that has the focus when a window opens, before any Tab; Tab and
// Shift+Tab move along the windows' order, and Enter then presses the button reached.
TEST_F(InputTest, EnterPressesTheFocusedButtonFromTheStart) {
  enum class Window { Main, Dialog };
  enum class Outcome { Updated, Ended, DialogOpened, Found };
  struct Case {
    const char* what;
    Window window;
    std::vector<std::pair<WORD, WORD>> keys;  // each key with its modifier, or 0
    Outcome outcome;
  };
  const Case cases[] = {
      {"main window: Enter on アップデート開始", Window::Main, {{VK_RETURN, 0}}, Outcome::Updated},
      {"main window: Tab, Enter on 終了",
       Window::Main,
       {{VK_TAB, 0}, {VK_RETURN, 0}},
       Outcome::Ended},
      {"main window: Shift+Tab, Enter on アップデート先変更",
       Window::Main,
       {{VK_TAB, VK_SHIFT}, {VK_RETURN, 0}},
       Outcome::DialogOpened},
      {"dialog: Enter on 自動検索", Window::Dialog, {{VK_RETURN, 0}}, Outcome::Found},
      {"dialog: Tab, Tab, Enter on 終了",
       Window::Dialog,
       {{VK_TAB, 0}, {VK_TAB, 0}, {VK_RETURN, 0}},
       Outcome::Ended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    const fs::path game = InstallGame(L"keys");
    if (c.window == Window::Main) {
      ASSERT_TRUE(SetSetting(game.wstring() + L"\\"));
    } else {
      WriteWhole(kRootMarker, kMarkerContent);  // the search finds it in the root at once
    }
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    HWND window =
        WaitWindow(updater.Id(), c.window == Window::Main ? kMainCaption : kDialogCaption);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(InFront(window));
    // A person types once the focus shows on the window's first button; keys typed before the
    // window has put it there (a moment on a loaded machine) would go elsewhere.
    HWND first = ChildByText(window, c.window == Window::Main ? kStart : kSearch);
    ASSERT_TRUE(Eventually([&] { return FocusOf(updater.ThreadId()) == first; }, kMoment))
        << "the first button has not the focus";
    for (const auto& [key, modifier] : c.keys) {
      PressKey(key, modifier);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    switch (c.outcome) {
      case Outcome::Updated: {
        HWND box = WaitMessageBox(updater.Id(), kShortJob);
        ASSERT_NE(box, nullptr) << "Enter started no update";
        EXPECT_EQ(ReadMessageBox(box).texts, std::vector<std::wstring>{kUpdateComplete});
        EXPECT_TRUE(Updated(game));
        Click(ReadMessageBox(box).buttons.at(0));
        EXPECT_EQ(updater.WaitExit(kShortJob), 0u);
        break;
      }
      case Outcome::Ended:
        EXPECT_EQ(updater.WaitExit(kMoment), 0u) << "Enter did not press 終了";
        EXPECT_TRUE(Untouched(game));
        break;
      case Outcome::DialogOpened: {
        HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
        ASSERT_NE(dialog, nullptr) << "Enter did not press アップデート先変更";
        Click(ChildByText(dialog, kExit));
        ASSERT_TRUE(Eventually([&] { return Gone(dialog); }));
        CloseBox(window);
        EXPECT_EQ(updater.WaitExit(), 0u);
        EXPECT_TRUE(Untouched(game));
        break;
      }
      case Outcome::Found: {
        HWND main = WaitWindow(updater.Id(), kMainCaption);
        ASSERT_NE(main, nullptr) << "Enter started no search";
        EXPECT_EQ(ReadSetting(), L"C:\\\\");
        CloseBox(main);
        EXPECT_EQ(updater.WaitExit(), 0u);
        break;
      }
    }
  }
}

// ---- input while the update runs -----------------------------------------------------------

// While the job runs the window takes no input and stays answering. Whatever the player does
// meanwhile is dropped: one update, one completion message over the main window that waits for
// OK, then the end. A click let in while that message waits starts nothing either.
TEST_F(InputTest, InputDuringTheUpdateIsDroppedAndOneMessageWaitsForThePlayer) {
  struct Case {
    const char* what;
    std::function<void(const MainWindow&)> act;
  };
  const Case cases[] = {
      {"a second click on アップデート開始, posted",
       [](const MainWindow& m) { Click(m.start_button); }},
      {"a second click on アップデート開始 with the mouse",
       [](const MainWindow& m) { MouseClick(m.start_button); }},
      {"clicks on 終了 and アップデート先変更, posted",
       [](const MainWindow& m) {
         Click(m.exit_button);
         Click(m.change_folder_button);
       }},
      {"Space", [](const MainWindow&) { PressKey(VK_SPACE); }},
      {"Enter", [](const MainWindow&) { PressKey(VK_RETURN); }},
      {"Alt+F4", [](const MainWindow&) { PressKey(VK_F4, VK_MENU); }},
      {"the close box", [](const MainWindow& m) { CloseBox(m.window); }},
      // A disabled frame turns no close box or Alt+F4 into WM_CLOSE; other programs send it.
      {"WM_CLOSE posted", [](const MainWindow& m) { PostMessageW(m.window, WM_CLOSE, 0, 0); }},
  };
  bool shot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    const fs::path game = InstallGame(L"busy");
    ASSERT_TRUE(SetSetting(game.wstring() + L"\\"));
    HeldFile held(game / L"mg_ogg2.mbl");
    ASSERT_TRUE(held.Held());

    Updater updater(NulStream());
    const MainWindow main = StartToMain(updater);
    ASSERT_NE(main.window, nullptr);
    ASSERT_TRUE(InFront(main.window));
    Click(main.start_button);
    ASSERT_TRUE(Eventually([&] { return !IsWindowEnabled(main.window); }, kMoment))
        << "the window takes input during the update";
    c.act(main);
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(Answers(main.window));
    EXPECT_TRUE(IsWindowVisible(main.window));
    EXPECT_TRUE(TopWindows(updater.Id(), kMessageClass).empty());
    if (!shot) {
      Screenshot(main.window, L"main-busy");
      shot = true;
    }
    held.Release();

    HWND box = WaitMessageBox(updater.Id(), kShortJob);
    ASSERT_NE(box, nullptr) << "no completion message";
    EXPECT_EQ(ReadMessageBox(box).texts, std::vector<std::wstring>{kUpdateComplete});
    EXPECT_EQ(GetWindow(box, GW_OWNER), main.window);
    EXPECT_TRUE(Updated(game));
    // The message waits for the player; a further click on the start button starts nothing.
    Click(main.start_button);
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(IsWindowVisible(box)) << "the message went before it was seen";
    EXPECT_EQ(TopWindows(updater.Id(), kMessageClass), std::vector<HWND>{box});
    EXPECT_EQ(updater.WaitExit(std::chrono::milliseconds(0)), std::nullopt);
    Click(ReadMessageBox(box).buttons.at(0));
    EXPECT_EQ(updater.WaitExit(kShortJob), 0u);
    EXPECT_TRUE(Updated(game));
  }
}

// ---- the progress line ---------------------------------------------------------------------

// After a long path the short one that follows is all there is on the progress line: right of
// it, the dialog's colour; on it, the text as the window font draws it.
TEST_F(InputTest, ProgressLineShowsNothingOfALongerTextBefore) {
  const std::wstring long_name(60, L'長');
  const fs::path long_folder = fs::path(kPlanted) / long_name;
  for (int i = 0; i < 300; ++i) fs::create_directories(long_folder / std::to_wstring(i));

  Updater updater;
  ASSERT_TRUE(updater.Started());
  HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
  ASSERT_NE(dialog, nullptr);
  HWND search = ChildByText(dialog, kSearch);
  HWND exit = ChildByText(dialog, kExit);
  HWND progress = nullptr;
  for (HWND c : Children(dialog)) {
    if (ClassOf(c) == kLabelClass && ChildRect(c).top > ChildRect(exit).bottom) progress = c;
  }
  ASSERT_TRUE(search && exit && progress);
  const auto not_found = [&] {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr);
    Click(ReadMessageBox(box).buttons.at(0));
    ASSERT_TRUE(Eventually([&] { return Gone(box) && IsWindowEnabled(exit); }));
  };

  // A pass stopped while the long path shows, then one stopped at the root of C:.
  Click(search);
  ASSERT_TRUE(Eventually([&] { return TextOf(progress).find(long_name) != std::wstring::npos; }));
  Click(search);
  not_found();
  ASSERT_TRUE(ClickAtOnce({search, search}));
  not_found();
  const std::wstring short_text = std::wstring(kProgressPrefix) + L"C:\\";
  ASSERT_EQ(TextOf(progress), short_text);
  std::this_thread::sleep_for(kSettle);

  RECT client;
  GetClientRect(dialog, &client);
  const RECT label = ChildRect(progress);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  RECT outer;
  GetWindowRect(dialog, &outer);
  const Image shown = CaptureAsShown(dialog);
  Screenshot(dialog, L"dialog-progress-line");
  const int left = label.left + origin.x - outer.left;
  const int top = label.top + origin.y - outer.top;
  const int width = client.right - label.left;
  const int height = label.bottom - label.top;
  const Image expected = Draw(width, height, [&](HDC dc) {
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ before = SelectObject(dc, UpdaterFont(kWindowFontHeight));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text_at = all;
    DrawTextW(dc, short_text.c_str(), -1, &text_at, DT_SINGLELINE);
    SelectObject(dc, before);
  });
  const std::uint32_t face = Rgb(GetSysColor(COLOR_BTNFACE));
  int stray_beyond = 0, stray_on = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = shown.At(left + x, top + y);
      if (x >= label.right - label.left) {
        stray_beyond += pixel != face;
      } else {
        stray_on += pixel != expected.At(x, y);
      }
    }
  }
  EXPECT_EQ(stray_beyond, 0) << "pixels of the long path right of the short one";
  EXPECT_EQ(stray_on, 0) << "pixels other than the short text's on it";
  Click(exit);
  EXPECT_EQ(updater.WaitExit(), 0u);
}

}  // namespace
