// The folder picker: a dialog with a drive list, the list of the shown folder's ancestors and
// subfolders, and an editable folder name. Walking through drives and folders moves the
// process's current folder along, for good: the next showing opens where this one left off, and
// a typed relative name is taken against it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ui {

struct FolderChoice {
  bool accepted = false;
  std::wstring folder;  // the folder-name field as the user left it; empty when cancelled
};

// Asks a yes/no question and answers true for yes.
using ConfirmQuestion = std::function<bool(const std::wstring& question)>;

// Shows the dialog modally over `owner` (which may be null), opening on the process's current
// folder. The folder-name field shows the absolute path of the folder shown in the list, without
// trailing separator except for a drive root ("C:\"); the user may overwrite it.
//
// OK with a name that is not an existing folder asks `confirm` the question
// ui::text::kCreateDirectoryPrompt; any answer but yes keeps the dialog open. Once the
// dialog has closed with OK, the folder is created with all missing parents; a failure to
// create it is not reported (the name is still returned). The caller's confirmation dialog
// should be owned by the active window, which is this dialog while `confirm` runs.
//
// Raises win32::UserFacingError(kCannotCreateDirectory) after closing when the accepted name is
// empty, win32::UserFacingError(kCannotCreateWindow) when the dialog cannot be shown, and passes
// on, after closing, whatever `confirm` raises.
FolderChoice PickFolder(HWND owner, const ConfirmQuestion& confirm);

// What a program that works the dialog from outside (the tests, the end-to-end driver) needs:
// its title (ui::text::kFolderPickerTitle, window class "#32770") and its control identifiers. OK,
// Cancel and Help are IDOK, IDCANCEL and IDHELP. A double click in the folder list reaches the
// dialog as LBN_DBLCLK, a choice in the drive list as CBN_SELCHANGE.
namespace folder_picker {
inline constexpr int kFolderName = 101;  // edit
inline constexpr int kFolderList = 102;  // list box, one entry per folder name
inline constexpr int kDriveList = 103;   // drop-down list of "C:", "D:" ...
inline constexpr DWORD kHelpContext = 1000;
}  // namespace folder_picker

}  // namespace ui
