// Game folders whose names go beyond ASCII, worked end to end against the real updater: the
// setting, the automatic search, the manual choice through the folder picker's folder list,
// the update and the messages that name a file. Japanese names whose Shift-JIS form holds the
// byte of "\" (ソ, 表), and characters outside the BMP (surrogate pairs in UTF-16).
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <filesystem>
#include <string>

#include "codec/payload_list.h"
#include "tests/support/win32/files.h"
#include "tests/support/win32/updater.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_test;

constexpr int kFolderList = 102;  // the folder picker's folder list

struct Name {
  const char* what;
  const wchar_t* folder;
  const wchar_t* shot;  // of the dialog showing the name, or null
};
const Name kNames[] = {
    {"Japanese, Shift-JIS trail bytes of \\", L"表示ソフト クイルムーア", nullptr},
    {"outside the BMP", L"𠮷野家 \U0001F3AE", L"dialog-names-beyond-the-bmp"},
};

// Every target holds its new content, or (`updated` false) its old one; the marker is kept.
void ExpectGame(const fs::path& folder, bool updated) {
  EXPECT_EQ(ReadWhole(folder / L"mg_data.mbl"), kMarkerContent);
  for (const yp::Payload& t : yp::kPayloadList) {
    const auto content = ReadWhole(folder / t.file);
    ASSERT_TRUE(content.has_value()) << fs::path(t.file).string();
    EXPECT_TRUE(*content == (updated ? Original(t.resource) : OldContent(t.file)))
        << fs::path(t.file).string() << (updated ? " not updated" : " changed");
  }
}

// Chooses `entry` in the folder picker's folder list and opens it, as a double click does.
bool OpenListEntry(HWND picker, const std::wstring& entry) {
  HWND list = GetDlgItem(picker, kFolderList);
  const LRESULT index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(entry.c_str()));
  if (index < 0) return false;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(picker, WM_COMMAND, MAKEWPARAM(kFolderList, LBN_DBLCLK),
               reinterpret_cast<LPARAM>(list));
  return true;
}

class FolderNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }

  static void Clean() { CleanUp({kGames}); }

  static HWND WaitMain(const Updater& updater) {
    HWND main = WaitWindow(updater.Id(), kMainCaption);
    EXPECT_NE(main, nullptr) << "the main window did not open";
    return main;
  }

  // Waits for the updater's message box and checks its title and text; dismisses it.
  static void ExpectMessage(const Updater& updater, const wchar_t* title,
                            const std::wstring& text) {
    HWND box = WaitMessageBox(updater.Id());
    ASSERT_NE(box, nullptr) << "no message box";
    const MessageBoxView v = ReadMessageBox(box);
    EXPECT_EQ(v.title, title);
    EXPECT_EQ(v.texts, std::vector<std::wstring>{text});
    ASSERT_EQ(v.buttons.size(), 1u);
    Click(v.buttons[0]);
    EXPECT_TRUE(Eventually([&] { return Gone(box); }));
  }

  static void UpdateToCompletion(const Updater& updater, HWND main) {
    Click(ChildByText(main, kStart));
    ExpectMessage(updater, kInformationTitle, kUpdateComplete);
    EXPECT_EQ(updater.WaitExit(), 0u);
  }
};

// The saved folder is the one written into; a file held open there is named in the error
// exactly, and the update goes through once it is free.
TEST_F(FolderNamesTest, SavedFolderIsUpdatedAndNamedInTheError) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.what);
    Clean();
    const fs::path game = InstallGame(name.folder);
    ASSERT_TRUE(SetSetting(WithSeparator(game)));
    const fs::path held_file = game / L"mg_gra3.mbl";
    HANDLE held = CreateFileW(held_file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    HWND main = WaitMain(updater);
    ASSERT_NE(main, nullptr);
    Click(ChildByText(main, kStart));
    ExpectMessage(updater, kApplicationTitle,
                  L"ファイル " + held_file.wstring() + L" を作成できません.");
    CloseHandle(held);
    ExpectGame(game, false);

    UpdateToCompletion(updater, main);
    ExpectGame(game, true);
    EXPECT_EQ(ReadSetting(), WithSeparator(game));
  }
}

// The search stores the folder as it met it, shows it in its progress text, and the update
// writes into it.
TEST_F(FolderNamesTest, SearchStoresTheFolderAndShowsItsName) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.what);
    Clean();
    const fs::path game = InstallGame(name.folder);
    const std::wstring met = L"C:\\\\qm-e2e\\games\\" + std::wstring(name.folder);
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr);
    Click(ChildByText(dialog, kSearch));
    HWND main = WaitMain(updater);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ReadSetting(), met + L"\\");

    // Shown again: the progress text kept from the pass names the folder in full.
    Click(ChildByText(main, kChangeDestination));
    ASSERT_NE(WaitWindow(updater.Id(), kDialogCaption), nullptr);
    HWND progress = nullptr;
    for (HWND c : Children(dialog)) {
      if (ClassOf(c) == kLabelClass && TextOf(c).starts_with(kProgressPrefix)) progress = c;
    }
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(TextOf(progress), kProgressPrefix + met);
    if (name.shot) Screenshot(dialog, name.shot);
    Click(ChildByText(dialog, kExit));
    ASSERT_TRUE(Eventually([&] { return Gone(dialog) && IsWindowEnabled(main); }));

    UpdateToCompletion(updater, main);
    ExpectGame(game, true);
  }
}

// Walked to through the folder picker's folder list: the list shows the name, opening it
// shows its path in the folder-name field, and that folder is stored and updated.
TEST_F(FolderNamesTest, ManualChoiceThroughTheFolderListStoresTheFolder) {
  for (const Name& name : kNames) {
    SCOPED_TRACE(name.what);
    Clean();
    const fs::path game = InstallGame(name.folder);
    Updater updater(NulStream());
    ASSERT_TRUE(updater.Started());
    HWND dialog = WaitWindow(updater.Id(), kDialogCaption);
    ASSERT_NE(dialog, nullptr);
    HWND picker = OpenFolderPicker(updater.Id(), ChildByText(dialog, kManual));
    ASSERT_NE(picker, nullptr);
    // It opens on the updater's folder, C:\qm-e2e, which holds the games.
    EXPECT_EQ(TextOf(GetDlgItem(picker, kFolderNameField)), kWork);
    ASSERT_TRUE(OpenListEntry(picker, L"games"));
    ASSERT_TRUE(OpenListEntry(picker, name.folder)) << "the folder list lacks the name";
    EXPECT_EQ(TextOf(GetDlgItem(picker, kFolderNameField)), game.wstring());
    Click(GetDlgItem(picker, IDOK));
    ASSERT_TRUE(Eventually([&] { return Gone(picker); }));

    HWND main = WaitMain(updater);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ReadSetting(), WithSeparator(game));
    UpdateToCompletion(updater, main);
    ExpectGame(game, true);
  }
}

}  // namespace
