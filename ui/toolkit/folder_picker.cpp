#include "ui/toolkit/folder_picker.h"

#include <algorithm>
#include <array>
#include <vector>

#include "ui/toolkit/dpi.h"
#include "ui/toolkit/folder_steps.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/texts.h"
#include "ui/toolkit/window.h"
#include "win32/error.h"
#include "win32/handles.h"
#include "win32/path.h"

namespace ui {
namespace {

using namespace folder_picker;
using namespace text;

// Figures at 96 dpi, scaled to the dialog's.
constexpr SIZE kClientSize = {372, 262};
constexpr int kIndentPerLevel = 12;  // folder list: one step of depth
constexpr int kTextInset = 3;        // folder list: room left of an entry's text
constexpr int kEntryPadding = 2;     // folder list: an entry's height beyond the text's

struct ControlSpec {
  const wchar_t* window_class;
  const wchar_t* text;
  DWORD style;
  DWORD ex_style;
  int id;
  Bounds bounds;  // in the client area, at 96 dpi
};

// In tab order: each label comes right before the control its mnemonic moves to.
const std::array<ControlSpec, 9> kControls = {{
    {L"STATIC", kFolderNameLabel, SS_LEFT, 0, -1, {8, 8, 356, 14}},
    {L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kFolderName, {8, 24, 356, 21}},
    {L"STATIC", kFolderListLabel, SS_LEFT, 0, -1, {8, 54, 220, 14}},
    {L"LISTBOX",
     L"",
     WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
         LBS_NOINTEGRALHEIGHT,
     WS_EX_CLIENTEDGE,
     kFolderList,
     {8, 70, 220, 184}},
    {L"STATIC", kDriveListLabel, SS_LEFT, 0, -1, {240, 54, 124, 14}},
    {L"COMBOBOX",
     L"",
     WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
     0,
     kDriveList,
     {240, 70, 124, 200}},
    {L"BUTTON", kOkButton, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK, {264, 164, 100, 26}},
    {L"BUTTON", kCancelButton, WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL, {264, 196, 100, 26}},
    {L"BUTTON", kHelpButton, WS_TABSTOP | BS_PUSHBUTTON, 0, IDHELP, {264, 228, 100, 26}},
}};

std::wstring CurrentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Visible subfolders of `folder`, sorted as a person reads them (letter case ignored).
std::vector<std::wstring> Subfolders(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  win32::Find find(FindFirstFileW(win32::JoinPath(folder, L"*").c_str(), &found));
  if (!find) return names;
  do {
    const std::wstring name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && name != L"." && name != L"..") {
      names.push_back(name);
    }
  } while (FindNextFileW(find.get(), &found));
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return lstrcmpiW(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// Creates `name` and every missing folder above it; failures are left for the caller to
// notice by the folder's absence.
void CreateFolderWithParents(const std::wstring& name) {
  if (name.empty()) throw win32::UserFacingError(kCannotCreateDirectory);
  std::wstring full(GetFullPathNameW(name.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(
      GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  for (const FolderStep& step : StepsFromRoot(full)) {
    if (!IsFolder(step.path)) CreateDirectoryW(step.path.c_str(), nullptr);
  }
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

class FolderPicker final : public Dialog {
 public:
  explicit FolderPicker(const ConfirmQuestion& confirm) : confirm_(confirm) {}

  FolderChoice Show(HWND owner) {
    const INT_PTR result = ShowModal(owner, kFolderPickerTitle);
    if (result == -1) throw win32::UserFacingError(kCannotCreateWindow);
    if (result != IDOK) return {};
    CreateFolderWithParents(chosen_);
    return {true, chosen_};
  }

 private:
  struct Entry {
    std::wstring name;
    std::wstring path;
    int depth;
  };

  SIZE ClientSizeAt(int dpi) const override {
    return {ScaleToDpi(kClientSize.cx, dpi), ScaleToDpi(kClientSize.cy, dpi)};
  }

  void OnInitDialog() override {
    SetWindowContextHelpId(Handle(), kHelpContext);
    for (std::size_t i = 0; i < kControls.size(); ++i) {
      const ControlSpec& spec = kControls[i];
      controls_[i] = AddChild(spec.window_class, spec.text, spec.style, spec.ex_style, spec.id);
      if (controls_[i] == nullptr) throw win32::UserFacingError(kCannotCreateWindow);
    }
    name_ = GetDlgItem(Handle(), kFolderName);
    folders_ = GetDlgItem(Handle(), kFolderList);
    drives_ = GetDlgItem(Handle(), kDriveList);
    // Laid out before they are filled: a list box scrolls to its selection in the size it has.
    ScaleContents();

    const DWORD present = GetLogicalDrives();
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
      if (present & (1u << (letter - L'A'))) {
        const wchar_t drive[] = {letter, L':', L'\0'};
        SendMessageW(drives_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(drive));
      }
    }
    ShowCurrentFolder();
    SetFocus(name_);
    SendMessageW(name_, EM_SETSEL, 0, -1);
  }

  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = EntryHeight();
        return TRUE;
      case WM_DRAWITEM:
        DrawEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      case WM_HELP:
        ShowHelp();
        return TRUE;
      case WM_COMMAND:
        return Command(LOWORD(wparam), HIWORD(wparam));
      default:
        return FALSE;
    }
  }

  INT_PTR Command(int id, int code) {
    if (id == IDOK && code == BN_CLICKED) {
      Confirm();
    } else if (id == IDCANCEL && code == BN_CLICKED) {
      EndDialog(Handle(), IDCANCEL);
    } else if (id == IDHELP && code == BN_CLICKED) {
      ShowHelp();
    } else if (id == kFolderList && code == LBN_DBLCLK) {
      OpenSelected();
    } else if (id == kDriveList && code == CBN_SELCHANGE) {
      OpenChosenDrive();
    } else {
      return FALSE;
    }
    return TRUE;
  }

  void ScaleContents() override {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
      PlaceChild(controls_[i], ScaleToDpi(kControls[i].bounds, Dpi()));
    }
    SendMessageW(folders_, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(EntryHeight()));
  }

  // Fills the folder list, the folder name and the drive list from the current folder.
  void ShowCurrentFolder() {
    const std::wstring folder = CurrentFolder();
    const std::vector<FolderStep> steps = StepsFromRoot(folder);
    entries_.clear();
    SendMessageW(folders_, LB_RESETCONTENT, 0, 0);
    const auto add = [this](const std::wstring& name, const std::wstring& path, std::size_t depth) {
      entries_.push_back({name, path, static_cast<int>(depth)});
      SendMessageW(folders_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    };
    for (std::size_t i = 0; i < steps.size(); ++i) add(steps[i].name, steps[i].path, i);
    for (const std::wstring& name : Subfolders(folder)) {
      add(name, win32::JoinPath(folder, name), steps.size());
    }
    shown_ = steps.empty() ? 0 : steps.size() - 1;
    SendMessageW(folders_, LB_SETCURSEL, shown_, 0);
    SetWindowTextW(name_, folder.c_str());

    const std::wstring drive = folder.substr(0, folder.size() >= 2 && folder[1] == L':' ? 2 : 0);
    SendMessageW(
        drives_, CB_SETCURSEL,
        static_cast<WPARAM>(SendMessageW(drives_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(drive.c_str()))),
        0);
  }

  // Opens `folder` as the current folder; the lists follow whatever the system then reports.
  void Open(const std::wstring& folder) {
    if (!SetCurrentDirectoryW(folder.c_str())) MessageBeep(MB_ICONWARNING);
    ShowCurrentFolder();
  }

  void OpenSelected() {
    const LRESULT selected = SendMessageW(folders_, LB_GETCURSEL, 0, 0);
    if (selected >= 0 && static_cast<std::size_t>(selected) < entries_.size()) {
      Open(entries_[static_cast<std::size_t>(selected)].path);
    }
  }

  // A drive is opened on the folder the system keeps as that drive's current one.
  void OpenChosenDrive() {
    const LRESULT chosen = SendMessageW(drives_, CB_GETCURSEL, 0, 0);
    if (chosen < 0) return;
    wchar_t drive[3] = {};
    SendMessageW(drives_, CB_GETLBTEXT, static_cast<WPARAM>(chosen),
                 reinterpret_cast<LPARAM>(drive));
    Open(drive);
  }

  // OK or Enter. From the folder list, Enter opens the entry chosen there, unless that is the
  // folder already shown.
  void Confirm() {
    const LRESULT selected = SendMessageW(folders_, LB_GETCURSEL, 0, 0);
    if (GetFocus() == folders_ && selected >= 0 && static_cast<std::size_t>(selected) != shown_) {
      OpenSelected();
      return;
    }
    const std::wstring name = WindowText(name_);
    if (!IsFolder(name) && !confirm_(kCreateDirectoryPrompt)) return;
    chosen_ = name;
    EndDialog(Handle(), IDOK);
  }

  void ShowHelp() {
    MessageBoxW(Handle(), kFolderPickerHelp, kHelpButton, MB_OK | MB_ICONINFORMATION);
  }

  UINT EntryHeight() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(MeasuringDc(Dpi()), &metrics);
    return static_cast<UINT>(metrics.tmHeight + ScaleToDpi(kEntryPadding, Dpi()));
  }

  // An entry indented by its depth below the root, so that the shown folder's ancestors read
  // as a path and its subfolders as its contents.
  void DrawEntry(const DRAWITEMSTRUCT& item) const {
    if (item.itemID >= entries_.size()) return;
    const bool selected = item.itemState & ODS_SELECTED;
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(item.hDC, TRANSPARENT);
    const Entry& entry = entries_[item.itemID];
    area.left += ScaleToDpi(kTextInset + kIndentPerLevel * entry.depth, Dpi());
    DrawTextW(item.hDC, entry.name.c_str(), static_cast<int>(entry.name.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
  }

  const ConfirmQuestion& confirm_;
  std::array<HWND, kControls.size()> controls_{};  // in the order of kControls
  HWND name_ = nullptr;
  HWND folders_ = nullptr;
  HWND drives_ = nullptr;
  std::vector<Entry> entries_;
  std::size_t shown_ = 0;  // index of the shown folder in entries_
  std::wstring chosen_;
};

}  // namespace

FolderChoice PickFolder(HWND owner, const ConfirmQuestion& confirm) {
  return FolderPicker(confirm).Show(owner);
}

}  // namespace ui
