// The folder picker is shown on the test's thread while a second thread works it through its
// window handles, as a person with mouse and keyboard would.
#include "ui/toolkit/folder_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/win32/eventually.h"
#include "tests/support/win32/files.h"
#include "ui/toolkit/texts.h"
#include "win32/error.h"

namespace {

using win32_test::Eventually;

namespace picker = ui::folder_picker;

// The expected folder list in ListsTheAncestorsThenTheVisibleSubfoldersIgnoringCase and the
// absolute form in TypedName spell this path out again, so they have to change along with it.
constexpr wchar_t kTestsRoot[] = L"C:\\qm-picker-tests";
constexpr wchar_t kPrompt[] = L"指定されたディレクトリが存在しません。作成しますか？";
constexpr wchar_t kHelpTitle[] = L"ヘルプ";
// The second drive of the test prefix (see folder_picker.cmake), holding only "inner".
constexpr wchar_t kSecondDrive[] = L"Q:";

// The first call returns the size needed with the terminator and the second the length without it,
// so the second resize drops the spare character: for "C:\" the sizes are 4 and then 3.
std::wstring CurrentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// The failure value has all its bits set, the directory bit included, so a missing path would pass
// for a folder without the first comparison.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Works the dialog from outside its thread. Clicks and keys are posted, as input arrives;
// reading and list choices are sent, so they have taken effect when the call returns.
class Person {
 public:
  // The window can be found before it is shown, so visibility is awaited too. The title is needed
  // because the class is shared by all standard dialogs, the help note among them.
  bool FindDialog() {
    return Eventually([this] {
      dialog_ = FindWindowW(L"#32770", ui::text::kFolderPickerTitle);
      return dialog_ != nullptr && IsWindowVisible(dialog_);
    });
  }
  HWND Dialog() const { return dialog_; }
  HWND Control(int id) const { return GetDlgItem(dialog_, id); }

  // WM_GETTEXTLENGTH leaves out the terminator, for which WM_GETTEXT needs room; the latter
  // returns the characters copied without it, and the string is cut to that.
  std::wstring Text(int id) const {
    const HWND control = Control(id);
    std::wstring text(static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
  }
  void Type(const std::wstring& text) const {
    SendMessageW(Control(picker::kFolderName), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(text.c_str()));
  }
  // Posting returns at once, so the script can go on while the dialog is still busy with the
  // click, for instance to answer the help note.
  void Click(int id) const { PostMessageW(Control(id), BM_CLICK, 0, 0); }
  // Moves the focus to control `id` and presses `key` there.
  void Press(int id, WPARAM key) const {
    // The focus change is sent, so it is complete before the key arrives. The key is posted
    // because dialog keys such as Enter and Escape are interpreted in the message loop, which a
    // sent message bypasses.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
    PostMessageW(Control(id), WM_KEYDOWN, key, 0);
  }

  std::vector<std::wstring> Entries() const {
    return Items(picker::kFolderList, LB_GETCOUNT, LB_GETTEXT);
  }
  // LB_GETCURSEL gives -1 when nothing is selected; that comes back as an empty string.
  std::wstring SelectedEntry() const {
    const auto index = SendMessageW(Control(picker::kFolderList), LB_GETCURSEL, 0, 0);
    const auto entries = Entries();
    return index >= 0 && static_cast<std::size_t>(index) < entries.size() ? entries[index] : L"";
  }
  // The search start of -1 covers the whole list. LB_SETCURSEL does not notify the dialog, so this
  // moves the selection without opening anything; false means that the entry was not found or not
  // selected.
  bool Select(const std::wstring& entry) const {
    const HWND list = Control(picker::kFolderList);
    const auto index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(entry.c_str()));
    return index >= 0 && SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0) >= 0;
  }
  // Double-clicks the folder list's entry `entry`.
  bool Open(const std::wstring& entry) const {
    if (!Select(entry)) return false;
    // The notification a real double-click would cause is sent by hand. As it is sent, the dialog
    // has handled it on return, and tests check the new folder without waiting.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(picker::kFolderList, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(Control(picker::kFolderList)));
    return true;
  }

  std::wstring ShownDrive() const {
    const HWND drives = Control(picker::kDriveList);
    const auto index = SendMessageW(drives, CB_GETCURSEL, 0, 0);
    const auto items = Items(picker::kDriveList, CB_GETCOUNT, CB_GETLBTEXT);
    return index >= 0 && static_cast<std::size_t>(index) < items.size() ? items[index] : L"";
  }
  // Returns false if the drive is not listed. CB_SETCURSEL sends no CBN_SELCHANGE of its own, so
  // without the message below the dialog would not learn of the choice.
  bool ChooseDrive(const std::wstring& drive) const {
    const HWND drives = Control(picker::kDriveList);
    const auto index = SendMessageW(drives, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(drive.c_str()));
    if (index < 0) return false;
    SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(picker::kDriveList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(drives));
    return true;
  }

  // Returns once the dialog has handled what was posted to it before and is waiting again.
  void Settle() const { SendMessageW(dialog_, WM_NULL, 0, 0); }
  bool StillOpen() const { return IsWindow(dialog_) && IsWindowVisible(dialog_); }
  bool WaitUntilClosed() const {
    return Eventually([this] { return !IsWindow(dialog_); });
  }

 private:
  // Serves both the list box and the combo box, whose count and text messages take the same
  // parameters. Neither text message carries a buffer size, so an entry has to fit in MAX_PATH
  // characters with its terminator. The count is compared as a signed number, so an error result
  // of -1 yields an empty list.
  std::vector<std::wstring> Items(int id, UINT count_message, UINT text_message) const {
    const HWND control = Control(id);
    std::vector<std::wstring> items;
    const auto count = SendMessageW(control, count_message, 0, 0);
    for (WPARAM i = 0; static_cast<LRESULT>(i) < count; ++i) {
      wchar_t text[MAX_PATH] = {};
      SendMessageW(control, text_message, i, reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }

  // Null until FindDialog succeeds, and kept after the dialog closes so that WaitUntilClosed can
  // ask whether the window still exists.
  HWND dialog_ = nullptr;
};

// The answers a test can queue for the create question; kRaise makes the callback throw instead of
// answering.
enum class Reply { kNo, kYes, kRaise };

// Gives each test an empty folder of its own as the current folder. A test fills replies_ before
// calling Show, lets its script drive the dialog, and checks the choice and questions_ afterwards.
// The current folder belongs to the whole process, so both threads see the same one.
class FolderPickerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the current folder is changed below, since TearDown goes back to it.
    saved_ = CurrentFolder();
    std::wstring name =
        win32::Utf8ToWide(testing::UnitTest::GetInstance()->current_test_info()->name());
    // Names of parameterized tests contain a slash, which Windows takes as a path separator:
    // "MakesItTheCurrentFolderForGood/Ok" becomes "MakesItTheCurrentFolderForGood-Ok", a single
    // folder.
    std::replace(name.begin(), name.end(), L'/', L'-');
    base_name_ = name;
    base_ = std::wstring(kTestsRoot) + L"\\" + name;
    // A run that ended before TearDown may have left this folder behind, and creating it again
    // would then fail.
    win32_test::RemoveTree(base_);
    // The result is ignored because the root may already exist; the assertion on the next line
    // fails if it is really unavailable.
    CreateDirectoryW(kTestsRoot, nullptr);
    ASSERT_TRUE(CreateDirectoryW(base_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(base_.c_str()));
  }
  void TearDown() override {
    // Windows does not remove a folder that is a process's current one, and tests usually end
    // inside base_, so the process steps out first.
    SetCurrentDirectoryW(L"C:\\");
    win32_test::RemoveTree(base_);
    RemoveDirectoryW(kTestsRoot);  // only once the last test's folder is gone
    SetCurrentDirectoryW(saved_.c_str());
  }

  std::wstring At(const std::wstring& relative) const { return base_ + L"\\" + relative; }
  void MakeFolder(const std::wstring& relative) const {
    ASSERT_TRUE(CreateDirectoryW(At(relative).c_str(), nullptr));
  }
  // CREATE_NEW fails if the name is already taken, so a clash shows up as a failed assertion.
  void MakeFile(const std::wstring& relative) const {
    const HANDLE file = CreateFileW(At(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }

  // Shows the dialog on this thread while `script` works it from a second one. The create
  // question is answered from `replies_`, front first; "no" once they run out.
  ui::FolderChoice Show(const std::function<void(Person&)>& script, HWND owner = nullptr) {
    // Started before PickFolder is called, because that call holds this thread until the dialog
    // has closed.
    std::thread person([&] {
      Person p;
      if (!p.FindDialog()) {
        ADD_FAILURE() << "the dialog did not appear";
        return;
      }
      script(p);
      // A failed ASSERT in a script returns from the script alone, which can leave the dialog up.
      // Cancelling it here lets PickFolder return, so the test fails instead of hanging.
      if (IsWindow(p.Dialog())) {
        ADD_FAILURE() << "the dialog was left open";
        PostMessageW(p.Dialog(), WM_COMMAND, IDCANCEL, 0);
      }
    });
    // Joins on the way out whether PickFolder returns or throws; destroying a thread that is still
    // joinable would end the process. It also guarantees that the script has finished with the
    // test's local variables before Show is left.
    struct Joiner {
      std::thread& thread;
      ~Joiner() { thread.join(); }
    } joiner{person};
    return ui::PickFolder(owner, [this](const std::wstring& question) {
      questions_.push_back(question);
      // Counted before the reply is given, so a script woken by WaitForQuestions still has to call
      // Settle before it looks at what the answer did.
      ++asked_;
      // With replies_ holding kNo and kYes, the first question gets "no", the second "yes" and a
      // third "no" again.
      const Reply reply = replies_.empty() ? Reply::kNo : replies_.front();
      if (!replies_.empty()) replies_.pop_front();
      if (reply == Reply::kRaise) throw win32::UserFacingError(L"質問に答えられません");
      return reply == Reply::kYes;
    });
  }

  bool WaitForQuestions(int count) const {
    return Eventually([&] { return asked_.load() >= count; });
  }

  std::wstring saved_;
  std::wstring base_name_;  // the last name of base_, as the folder list shows it
  std::wstring base_;       // this test's own folder, the current folder when it starts
  std::deque<Reply> replies_;
  std::vector<std::wstring> questions_;  // read only after Show has returned
  // Atomic because the script's thread polls it while the question callback is counting.
  std::atomic<int> asked_{0};
};

TEST_F(FolderPickerTest, OpensOnTheCurrentFolderAndAcceptsItAsAnAbsolutePath) {
  const auto choice = Show([&](Person& p) {
    EXPECT_EQ(p.Text(picker::kFolderName), base_);
    EXPECT_EQ(p.SelectedEntry(), base_name_);
    EXPECT_EQ(p.ShownDrive(), L"C:");
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.folder, base_);
  EXPECT_TRUE(questions_.empty());
}

TEST_F(FolderPickerTest, ListsTheAncestorsThenTheVisibleSubfoldersIgnoringCase) {
  for (const wchar_t* name : {L"beta", L"Gamma", L"alpha", L"secret"}) MakeFolder(name);
  SetFileAttributesW(At(L"secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
  MakeFile(L"delta.txt");
  Show([&](Person& p) {
    // A case-sensitive order would put "Gamma" before "alpha". The hidden folder "secret" and the
    // file "delta.txt" must both be absent.
    const std::vector<std::wstring> expected = {
        L"C:\\", L"qm-picker-tests", base_name_, L"alpha", L"beta", L"Gamma"};
    EXPECT_EQ(p.Entries(), expected);
    p.Click(IDCANCEL);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
}

// Whichever way the dialog closes, the folder it showed stays the current one and the next
// showing opens there.
class OpeningAFolder : public FolderPickerTest, public testing::WithParamInterface<int> {};

TEST_P(OpeningAFolder, MakesItTheCurrentFolderForGood) {
  MakeFolder(L"sub");
  const auto first = Show([&](Person& p) {
    ASSERT_TRUE(p.Open(L"sub"));
    EXPECT_EQ(p.Text(picker::kFolderName), At(L"sub"));
    EXPECT_EQ(p.SelectedEntry(), L"sub");
    // Opening an entry moves the process's current folder at once, before the dialog is closed.
    EXPECT_EQ(CurrentFolder(), At(L"sub"));
    p.Click(GetParam());
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(first.accepted, GetParam() == IDOK);
  // Cancelling returns an empty folder even though the current folder has moved.
  EXPECT_EQ(first.folder, GetParam() == IDOK ? At(L"sub") : L"");
  EXPECT_EQ(CurrentFolder(), At(L"sub"));

  // Back up through the ancestor entry, and out with the close box.
  const auto second = Show([&](Person& p) {
    EXPECT_EQ(p.Text(picker::kFolderName), At(L"sub"));
    ASSERT_TRUE(p.Open(base_name_));
    EXPECT_EQ(p.Text(picker::kFolderName), base_);
    PostMessageW(p.Dialog(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_FALSE(second.accepted);
  EXPECT_EQ(CurrentFolder(), base_);
}

INSTANTIATE_TEST_SUITE_P(ClosedBy, OpeningAFolder, testing::Values(IDOK, IDCANCEL),
                         [](const auto& tested) { return tested.param == IDOK ? "Ok" : "Cancel"; });

TEST_F(FolderPickerTest, ShowsADriveRootWithItsSeparator) {
  const auto choice = Show([&](Person& p) {
    ASSERT_TRUE(p.Open(L"C:\\"));
    // The root keeps its backslash because "C:" alone means the current folder on that drive, not
    // its root.
    EXPECT_EQ(p.Text(picker::kFolderName), L"C:\\");
    EXPECT_EQ(p.SelectedEntry(), L"C:\\");
    EXPECT_EQ(CurrentFolder(), L"C:\\");
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(choice.folder, L"C:\\");
}

TEST_F(FolderPickerTest, ChoosingADriveOpensItAndItsFolders) {
  // GetLogicalDrives sets bit 0 for A:, so Q: is bit 16. Checking it first tells a missing drive
  // mapping apart from a fault in the picker.
  ASSERT_TRUE(GetLogicalDrives() & (1u << (kSecondDrive[0] - L'A')))
      << "the test prefix maps " << win32::WideToUtf8(kSecondDrive)
      << " (qm_prefix_fixture, a ctest fixture)";
  const auto choice = Show([&](Person& p) {
    ASSERT_TRUE(p.ChooseDrive(kSecondDrive));
    EXPECT_EQ(p.Text(picker::kFolderName), L"Q:\\");
    EXPECT_EQ(p.Entries(), (std::vector<std::wstring>{L"Q:\\", L"inner"}));
    EXPECT_EQ(CurrentFolder(), L"Q:\\");
    ASSERT_TRUE(p.Open(L"inner"));
    EXPECT_EQ(p.Text(picker::kFolderName), L"Q:\\inner");
    EXPECT_EQ(p.ShownDrive(), kSecondDrive);
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(choice.folder, L"Q:\\inner");
  EXPECT_EQ(CurrentFolder(), L"Q:\\inner");
}

// An existing folder, typed in any form, comes back exactly as typed and without a question.
class TypedName : public FolderPickerTest, public testing::WithParamInterface<const wchar_t*> {};

TEST_P(TypedName, IsReturnedAsTyped) {
  MakeFolder(L"sub");
  const std::wstring typed = GetParam();
  // No replies are queued, so an unexpected question would be answered "no" and reported by the
  // check on questions_ below.
  const auto choice = Show([&](Person& p) {
    p.Type(typed);
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.folder, typed);
  EXPECT_TRUE(questions_.empty());
  // Typing a name does not move the current folder, unlike opening an entry in the list: after
  // ".." it is still base_.
  EXPECT_EQ(CurrentFolder(), base_);
}

INSTANTIATE_TEST_SUITE_P(Forms, TypedName,
                         testing::Values(L"sub", L"sub\\", L".\\sub", L"..",
                                         L"C:\\qm-picker-tests"));

// A missing folder: "no" keeps the dialog open and creates nothing; "yes" closes it, and only
// then is the folder made, with its missing parent.
class MissingFolder : public FolderPickerTest, public testing::WithParamInterface<bool> {};

TEST_P(MissingFolder, IsCreatedWithItsParentsOnlyAfterYes) {
  const bool absolute = GetParam();
  // The relative form is resolved against the current folder, which is base_, so both forms name
  // the same place on disk.
  const std::wstring typed = absolute ? At(L"new\\deeper") : L"new\\deeper";
  replies_ = {Reply::kNo, Reply::kYes};
  const auto choice = Show([&](Person& p) {
    p.Type(typed);
    p.Click(IDOK);
    ASSERT_TRUE(WaitForQuestions(1));
    // The question has been asked by now but perhaps not yet answered; Settle waits until the
    // dialog has dealt with the "no".
    p.Settle();
    EXPECT_TRUE(p.StillOpen());
    EXPECT_EQ(p.Text(picker::kFolderName), typed);
    EXPECT_FALSE(IsFolder(At(L"new")));
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  // Each click on OK asks afresh; the earlier "no" is not remembered.
  EXPECT_EQ(questions_, (std::vector<std::wstring>{kPrompt, kPrompt}));
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.folder, typed);
  EXPECT_TRUE(IsFolder(At(L"new\\deeper")));
}

INSTANTIATE_TEST_SUITE_P(Typed, MissingFolder, testing::Bool(),
                         [](const auto& tested) { return tested.param ? "Absolute" : "Relative"; });

// Only a folder counts as existing; a name that cannot be made a folder is asked about, then
// returned without a word.
class UncreatableName : public FolderPickerTest,
                        public testing::WithParamInterface<const wchar_t*> {};

TEST_P(UncreatableName, IsAskedAboutThenReturnedSilently) {
  // The file blocks both names: "file.txt" is already taken by it, and "file.txt\sub" would need
  // it as a parent folder.
  MakeFile(L"file.txt");
  replies_ = {Reply::kYes};
  const std::wstring typed = GetParam();
  const auto choice = Show([&](Person& p) {
    p.Type(typed);
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(questions_, std::vector<std::wstring>{kPrompt});
  EXPECT_TRUE(choice.accepted);
  EXPECT_EQ(choice.folder, typed);
  EXPECT_FALSE(IsFolder(At(typed)));
  // The listing shows that the file survived the attempt and that nothing was made beside it.
  EXPECT_EQ(win32_test::ListingOrder(base_), std::vector<std::wstring>{L"file.txt"});
}

INSTANTIATE_TEST_SUITE_P(Names, UncreatableName, testing::Values(L"file.txt", L"file.txt\\sub"));

TEST_F(FolderPickerTest, AnEmptyNameConfirmedRaisesOnceTheDialogHasClosed) {
  replies_ = {Reply::kNo, Reply::kYes};
  // Written on the script's thread and read in the handler below, which runs after Show has joined
  // that thread.
  HWND dialog = nullptr;
  try {
    Show([&](Person& p) {
      dialog = p.Dialog();
      p.Type(L"");
      p.Click(IDOK);
      ASSERT_TRUE(WaitForQuestions(1));
      p.Settle();
      EXPECT_TRUE(p.StillOpen());
      p.Click(IDOK);
      EXPECT_TRUE(p.WaitUntilClosed());
    });
    FAIL() << "no exception";
  } catch (const win32::UserFacingError& e) {
    // An empty name raises an error after "yes", whereas the names in UncreatableName are returned
    // silently.
    EXPECT_EQ(e.Message(), L"ディレクトリを作成できません");
    EXPECT_FALSE(IsWindow(dialog));
  }
  EXPECT_EQ(questions_, (std::vector<std::wstring>{kPrompt, kPrompt}));
  EXPECT_TRUE(win32_test::ListingOrder(base_).empty());
  EXPECT_EQ(CurrentFolder(), base_);
}

TEST_F(FolderPickerTest, AFailingQuestionIsRaisedOnceTheDialogHasClosed) {
  // The callback throws while the dialog is open; the exception has to reach the caller of Show,
  // and the handle check below shows that the window was gone by then.
  replies_ = {Reply::kRaise};
  HWND dialog = nullptr;
  try {
    Show([&](Person& p) {
      dialog = p.Dialog();
      p.Type(L"missing");
      p.Click(IDOK);
      EXPECT_TRUE(p.WaitUntilClosed());
    });
    FAIL() << "no exception";
  } catch (const win32::UserFacingError& e) {
    EXPECT_EQ(e.Message(), L"質問に答えられません");
    EXPECT_FALSE(IsWindow(dialog));
  }
  EXPECT_FALSE(IsFolder(At(L"missing")));
}

// One key press: the control that has the focus, the key, and whether the dialog should end as
// accepted. The label becomes part of the test's name.
struct KeyCase {
  const char* label;
  int focus;
  WPARAM key;
  bool accepted;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.label; }

class Key : public FolderPickerTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(Key, EndsTheDialogAsItsButtonWould) {
  const KeyCase& c = GetParam();
  const auto choice = Show([&](Person& p) {
    p.Press(c.focus, c.key);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(choice.accepted, c.accepted);
  EXPECT_EQ(choice.folder, c.accepted ? base_ : L"");
}

// Enter accepts from the name, the drives and the list while its selection is the folder already
// shown, but on the Cancel button it presses that button. Escape cancels from wherever it is
// tried.
INSTANTIATE_TEST_SUITE_P(
    Keys, Key,
    testing::Values(KeyCase{"EnterInName", picker::kFolderName, VK_RETURN, true},
                    KeyCase{"EnterInDrives", picker::kDriveList, VK_RETURN, true},
                    KeyCase{"EnterOnTheShownFolder", picker::kFolderList, VK_RETURN, true},
                    KeyCase{"EnterOnCancel", IDCANCEL, VK_RETURN, false},
                    KeyCase{"EscapeInName", picker::kFolderName, VK_ESCAPE, false},
                    KeyCase{"EscapeInFolders", picker::kFolderList, VK_ESCAPE, false}),
    [](const auto& tested) { return tested.param.label; });

TEST_F(FolderPickerTest, EnterInTheFolderListOpensTheChosenFolderBeforeAccepting) {
  MakeFolder(L"sub");
  const auto choice = Show([&](Person& p) {
    ASSERT_TRUE(p.Select(L"sub"));
    p.Press(picker::kFolderList, VK_RETURN);
    // The key was posted, so the change has to be awaited, unlike after Open, which sends its
    // message.
    EXPECT_TRUE(Eventually([&] { return p.Text(picker::kFolderName) == At(L"sub"); }));
    EXPECT_TRUE(p.StillOpen());
    // The selection now stands on the folder shown, so the same key accepts it instead of opening
    // it.
    p.Press(picker::kFolderList, VK_RETURN);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(choice.folder, At(L"sub"));
}

TEST_F(FolderPickerTest, HelpShowsANoteAndLeavesTheDialogWorking) {
  const auto choice = Show([&](Person& p) {
    EXPECT_EQ(GetWindowContextHelpId(p.Dialog()), picker::kHelpContext);
    p.Click(IDHELP);
    HWND note = nullptr;
    ASSERT_TRUE(Eventually([&] { return (note = FindWindowW(L"#32770", kHelpTitle)) != nullptr; }));
    EXPECT_EQ(GetWindow(note, GW_OWNER), p.Dialog());
    // The note is modal to the picker, which stays disabled until the note is dismissed.
    EXPECT_FALSE(IsWindowEnabled(p.Dialog()));
    PostMessageW(note, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(Eventually([&] { return !IsWindow(note); }));
    // Lets the dialog's thread finish with the note before the picker's state is read.
    p.Settle();
    EXPECT_TRUE(p.StillOpen());
    EXPECT_TRUE(IsWindowEnabled(p.Dialog()));
    p.Click(IDOK);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
  EXPECT_EQ(choice.folder, base_);
}

TEST_F(FolderPickerTest, IsModalToItsOwner) {
  // STATIC is a predefined window class, so a plain owner window needs no class registration.
  const HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  Show(
      [&](Person& p) {
        EXPECT_EQ(GetWindow(p.Dialog(), GW_OWNER), owner);
        EXPECT_FALSE(IsWindowEnabled(owner));
        p.Click(IDCANCEL);
        EXPECT_TRUE(p.WaitUntilClosed());
      },
      owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// Called for a font that matches the request. Returning 0 stops at the first match; with no match
// it is never called and the caller's flag stays false.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

TEST_F(FolderPickerTest, UsesAnInstalledJapaneseFaceAndTabsFromNameToHelp) {
  Show([&](Person& p) {
    LOGFONTW font{};
    const auto handle =
        reinterpret_cast<HGDIOBJ>(SendMessageW(p.Control(picker::kFolderName), WM_GETFONT, 0, 0));
    ASSERT_EQ(GetObjectW(handle, sizeof font, &font), static_cast<int>(sizeof font));
    // A negative height measures the characters themselves rather than the cell with its internal
    // leading.
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
    bool installed = false;
    HDC screen = GetDC(nullptr);
    // GDI silently substitutes another font for a missing face, so the face named in the font is
    // looked up among the installed ones, together with its character set.
    EnumFontFamiliesExW(screen, &font, NoteFace, reinterpret_cast<LPARAM>(&installed), 0);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(installed) << win32::WideToUtf8(font.lfFaceName);

    std::vector<int> order;
    HWND control = p.Control(picker::kFolderName);
    // Six steps for six tab stops: the last one has to come back to the name field, which shows
    // that the cycle is closed.
    for (int i = 0; i < 6; ++i) {
      control = GetNextDlgTabItem(p.Dialog(), control, FALSE);
      order.push_back(GetDlgCtrlID(control));
    }
    EXPECT_EQ(order, (std::vector<int>{picker::kFolderList, picker::kDriveList, IDOK, IDCANCEL,
                                       IDHELP, picker::kFolderName}));
    p.Click(IDCANCEL);
    EXPECT_TRUE(p.WaitUntilClosed());
  });
}

}  // namespace
