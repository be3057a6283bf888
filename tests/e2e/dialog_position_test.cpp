// The location dialog is centred on the screen at every showing, wherever it was moved
// to before it was closed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "tests/support/win32/files.h"
#include "tests/support/win32/updater.h"

namespace {

using namespace win32_test;

constexpr wchar_t kGame[] = L"C:\\qm-e2e\\centred game";

bool IsCentred(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r.left == (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2 &&
         r.top == (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
}

// Moves the shown dialog to the screen's top-left corner and closes it with its exit button.
void MoveAwayAndClose(HWND dialog) {
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(IsCentred(dialog)) << "the dialog did not move";
  Click(ChildByText(dialog, kExit));
  EXPECT_TRUE(Eventually([&] { return Gone(dialog); }));
}

class DialogPositionTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() { CleanUp({kGame}); }
};

TEST_F(DialogPositionTest, IsCentredAgainAtEveryLaterShowing) {
  struct Case {
    const char* what;
    bool saved;  // else the dialog comes first, at start-up, and a folder is chosen there
  };
  const Case cases[] = {{"first shown by the change-folder button", true},
                        {"first shown at start-up", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    WriteWhole(std::filesystem::path(kGame) / L"mg_data.mbl", "marker");
    if (c.saved) {
      ASSERT_TRUE(SetSetting(std::wstring(kGame) + L"\\"));
    }
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    if (!c.saved) {
      HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(IsCentred(dialog));
      SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ASSERT_FALSE(IsCentred(dialog)) << "the dialog did not move";
      ASSERT_TRUE(ChooseFolderManually(updater.Id(), ChildByText(dialog, kManual), kGame));
    }
    HWND main = WaitWindow(updater.Id(), kMainCaption);
    ASSERT_NE(main, nullptr);
    for (int showing = 1; showing <= 2; ++showing) {
      SCOPED_TRACE(testing::Message() << "showing " << showing << " from the main window");
      Click(ChildByText(main, kChangeDestination));
      HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(IsCentred(dialog));
      MoveAwayAndClose(dialog);
      ASSERT_TRUE(Eventually([&] { return IsWindowEnabled(main) != FALSE; }));
    }
    CloseBox(main);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
}

}  // namespace
