// The location dialog shown modally on the test's thread while a second thread works it as a
// person would. It runs in a prefix of its own (CMakeLists.txt) whose only fixed disk is D:, where
// the game folder lies.
#include "ui/location_dialog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gamefolder/setting.h"
#include "gamefolder/setting_seam.h"
#include "tests/support/win32/eventually.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/saved_key.h"
#include "tests/support/win32/updater.h"
#include "tests/support/win32/windows.h"
#include "win32/error.h"

namespace {

using win32_test::Children;
using win32_test::Click;
using win32_test::Eventually;
using win32_test::kDialogCaption;
using win32_test::kExit;
using win32_test::kFolderPickerTitle;
using win32_test::kManual;
using win32_test::kSearch;
using win32_test::TextOf;

constexpr wchar_t kGame[] = L"D:\\game";
constexpr int kFolderNameField = 101;  // of the folder picker
constexpr wchar_t kRefused[] = L"'GameDir' の設定に失敗しました.";

HWND Shown(const wchar_t* window_class, const wchar_t* title) {
  HWND window = FindWindowW(window_class, title);
  return window && IsWindowVisible(window) ? window : nullptr;
}

HWND WaitShown(const wchar_t* window_class, const wchar_t* title) {
  HWND window = nullptr;
  Eventually([&] { return (window = Shown(window_class, title)) != nullptr; });
  return window;
}

// What the person sees of the dialog while the error is shown over it, and after.
struct Seen {
  bool error_shown = false;
  std::vector<std::wstring> error_texts;
  std::wstring search_caption;  // while the error is shown
  bool manual_enabled = false;
  bool exit_enabled = false;
  bool open_after_error = false;
  bool idle_after_error = false;
  bool nothing_more_shown = false;
};

struct Way {
  const char* name;
  // Starts what ends in the store, from the dialog's window.
  void (*start)(HWND dialog);
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

const Way kWays[] = {
    {"Search", [](HWND dialog) { Click(FindWindowExW(dialog, nullptr, L"Button", kSearch)); }},
    {"Manual",
     [](HWND dialog) {
       Click(FindWindowExW(dialog, nullptr, L"Button", kManual));
       HWND picker = WaitShown(L"#32770", kFolderPickerTitle);
       if (!picker) return;
       SendMessageW(GetDlgItem(picker, kFolderNameField), WM_SETTEXT, 0,
                    reinterpret_cast<LPARAM>(kGame));
       Click(GetDlgItem(picker, IDOK));
     }},
};

// The game folder is found (by the search or chosen), but the setting cannot be stored: the error
// is shown by the default exception display, and the dialog stays open, idle and usable.
class FailedStore : public testing::TestWithParam<Way> {
 protected:
  static LSTATUS WINAPI Refuse(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD) {
    return ERROR_ACCESS_DENIED;
  }
  void SetUp() override {
    ASSERT_EQ(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_FIXED))
        << "this test needs the prefix of its ctest fixture";
    win32_test::MakeEntries({std::wstring(kGame) + L"\\mg_data.mbl"});
    gamefolder::seam::set_value = &Refuse;
  }
  void TearDown() override {
    gamefolder::seam::set_value = &RegSetValueExW;
    win32_test::RemoveTree(kGame);
  }

  win32_test::SavedKey saved_{L"Software\\Kestrelby"};
};

TEST_P(FailedStore, IsShownAndTheDialogStaysOpenAndIdle) {
  ui::Application app;
  ui::LocationDialog& dialog = app.CreateForm<ui::LocationDialog>();
  const std::wstring error_title = app.Title();
  const DWORD dialog_thread = GetCurrentThreadId();
  Seen seen;

  std::thread person([&] {
    HWND window = WaitShown(nullptr, kDialogCaption);
    if (window) {
      HWND search = FindWindowExW(window, nullptr, L"Button", kSearch);
      HWND manual = FindWindowExW(window, nullptr, L"Button", kManual);
      HWND exit = FindWindowExW(window, nullptr, L"Button", kExit);
      GetParam().start(window);
      if (HWND box = WaitShown(L"#32770", error_title.c_str())) {
        seen.error_shown = true;
        for (HWND c : Children(box)) {
          if (!TextOf(c).empty() && TextOf(c) != L"OK") seen.error_texts.push_back(TextOf(c));
        }
        seen.search_caption = TextOf(search);
        seen.manual_enabled = IsWindowEnabled(manual) != FALSE;
        seen.exit_enabled = IsWindowEnabled(exit) != FALSE;
        Click(FindWindowExW(box, nullptr, L"Button", L"OK"));
        Eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); });
        seen.open_after_error = IsWindowVisible(window) && IsWindowEnabled(window);
        seen.idle_after_error =
            TextOf(search) == kSearch && IsWindowEnabled(manual) && IsWindowEnabled(exit);
        Sleep(500);  // long enough for a further message to appear
        seen.nothing_more_shown = Shown(L"#32770", nullptr) == nullptr;
      }
      Click(exit);
    }
    // Whatever went wrong, the modal showing ends.
    if (!Eventually([&] { return !window || !IsWindowVisible(window); })) {
      PostThreadMessageW(dialog_thread, WM_QUIT, 0, 0);
    }
  });
  const std::optional<std::wstring> chosen = dialog.ChooseGameFolder();
  person.join();

  ASSERT_TRUE(seen.error_shown) << "no error box titled " << win32::WideToUtf8(error_title);
  EXPECT_EQ(seen.error_texts, std::vector<std::wstring>{kRefused});
  EXPECT_EQ(seen.search_caption, kSearch);
  EXPECT_TRUE(seen.manual_enabled);
  EXPECT_TRUE(seen.exit_enabled);
  EXPECT_TRUE(seen.open_after_error);
  EXPECT_TRUE(seen.idle_after_error);
  EXPECT_TRUE(seen.nothing_more_shown);
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(gamefolder::ReadGameFolder(), L"");
}

INSTANTIATE_TEST_SUITE_P(LocationDialog, FailedStore, testing::ValuesIn(kWays),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
