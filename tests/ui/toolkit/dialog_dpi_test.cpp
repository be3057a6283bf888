// The message dialog and the folder picker at a new display scale: shown on the test's
// thread at the prefix's 96 dpi, then told by a second thread, as the system tells a window
// moved to a monitor of another scale, that their DPI has changed. Each lays itself out again
// from its 96-dpi figures, in the rectangle the message suggests, and is back to its first
// layout exactly when told 96 again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/win32/eventually.h"
#include "ui/toolkit/folder_picker.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/message_dialog.h"
#include "ui/toolkit/scale.h"
#include "ui/toolkit/texts.h"

namespace {

using win32_test::Eventually;

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kMessageTitle[] = L"縮尺";
constexpr wchar_t kMessageText[] = L"表示の拡大率が変わりました";
constexpr int kNewDpi = 144;

struct Child {
  HWND window;
  RECT rect;  // in the dialog's client area
};

RECT ClientRectOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<Child> ChildrenOf(HWND dialog) {
  std::vector<Child> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    children.push_back({c, ClientRectOf(c)});
  }
  return children;
}

const RECT* RectOf(const std::vector<Child>& children, HWND window) {
  for (const Child& c : children) {
    if (c.window == window) return &c.rect;
  }
  return nullptr;
}

HWND ChildOfClass(HWND dialog, const wchar_t* window_class, DWORD style_bits = 0) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(c, name, 32);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE));
    if (lstrcmpiW(name, window_class) == 0 && (style & style_bits) == style_bits) return c;
  }
  return nullptr;
}

// What the system sends a window whose DPI changes: the new DPI and where the window should go.
void ChangeDpi(HWND dialog, int dpi, RECT placed) {
  SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&placed));
}

// The window rectangle scaled by 150% about its top-left corner, as the system suggests it.
RECT Enlarged(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {r.left, r.top, r.left + ui::ScaleToDpi(r.right - r.left, kNewDpi),
          r.top + ui::ScaleToDpi(r.bottom - r.top, kNewDpi)};
}

// The height of a line of `text` in the window font's face at `height`, measured here.
int LineHeight(const wchar_t* text, int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lstrcpynW(lf.lfFaceName, ui::WindowFontFace().c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return r.bottom - r.top;
}

// Runs `show` on this thread while `work` gets the dialog captioned `title` from a second one;
// `work` must close it.
void WhileShown(const wchar_t* title, const std::function<void()>& show,
                const std::function<void(HWND)>& work) {
  std::thread person([&] {
    HWND dialog = nullptr;
    if (!Eventually([&] {
          dialog = FindWindowW(kDialogClass, title);
          return dialog != nullptr && IsWindowVisible(dialog);
        })) {
      ADD_FAILURE() << "the dialog did not appear";
      return;
    }
    work(dialog);
    if (IsWindow(dialog)) {
      ADD_FAILURE() << "the dialog was left open";
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  });
  show();
  person.join();
}

TEST(MessageDialogAtNewDpi, LaysItselfOutFromItsDesignedFigures) {
  WhileShown(
      kMessageTitle,
      [] {
        ui::ShowMessageDialog(nullptr, kMessageTitle, ui::MessageIcon::Information, kMessageText,
                              {L"OK"});
      },
      [](HWND dialog) {
        const std::vector<Child> at_96 = ChildrenOf(dialog);
        RECT outer_96;
        GetWindowRect(dialog, &outer_96);

        const RECT placed = Enlarged(dialog);
        ChangeDpi(dialog, kNewDpi, placed);
        RECT outer;
        GetWindowRect(dialog, &outer);
        EXPECT_TRUE(EqualRect(&outer, &placed)) << "the dialog does not take the rectangle";

        // The icon: 32 pixels square, 12 from the corner, at 150%.
        const RECT icon = ClientRectOf(ChildOfClass(dialog, L"STATIC", SS_ICON));
        EXPECT_EQ(icon.left, 18);
        EXPECT_EQ(icon.top, 18);
        EXPECT_EQ(icon.right - icon.left, 48);
        EXPECT_EQ(icon.bottom - icon.top, 48);
        // The button: 25 high, at least 75 wide; the text one line of the 18-pixel font.
        const RECT button = ClientRectOf(ChildOfClass(dialog, L"BUTTON"));
        EXPECT_EQ(button.bottom - button.top, ui::ScaleToDpi(25, kNewDpi));
        EXPECT_EQ(button.right - button.left, ui::ScaleToDpi(75, kNewDpi));
        HWND text_control = nullptr;
        for (const Child& c : ChildrenOf(dialog)) {
          wchar_t text[64] = {};
          GetWindowTextW(c.window, text, 64);
          if (lstrcmpW(text, kMessageText) == 0) text_control = c.window;
        }
        ASSERT_NE(text_control, nullptr);
        const RECT text = ClientRectOf(text_control);
        EXPECT_EQ(text.bottom - text.top,
                  LineHeight(kMessageText, ui::ScaleToDpi(ui::kFontHeight, kNewDpi)));
        EXPECT_EQ(text.left, ui::ScaleToDpi(12 + 32 + 12, kNewDpi));

        ChangeDpi(dialog, ui::kDesignDpi, outer_96);
        const std::vector<Child> back = ChildrenOf(dialog);
        ASSERT_EQ(back.size(), at_96.size());
        for (std::size_t i = 0; i < back.size(); ++i) {
          EXPECT_TRUE(EqualRect(&back[i].rect, &at_96[i].rect)) << "child " << i;
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(Eventually([&] { return !IsWindow(dialog); }));
      });
}

TEST(FolderPickerAtNewDpi, LaysItselfOutFromItsDesignedFigures) {
  WhileShown(
      ui::text::kFolderPickerTitle,
      [] { ui::PickFolder(nullptr, [](const std::wstring&) { return false; }); },
      [](HWND dialog) {
        const std::vector<Child> at_96 = ChildrenOf(dialog);
        RECT outer_96;
        GetWindowRect(dialog, &outer_96);
        HWND folders = GetDlgItem(dialog, ui::folder_picker::kFolderList);
        const LRESULT entry_96 = SendMessageW(folders, LB_GETITEMHEIGHT, 0, 0);

        const RECT placed = Enlarged(dialog);
        ChangeDpi(dialog, kNewDpi, placed);
        RECT outer;
        GetWindowRect(dialog, &outer);
        EXPECT_TRUE(EqualRect(&outer, &placed)) << "the dialog does not take the rectangle";

        // Every child at its 96-dpi figures times 1.5, each figure on its own.
        for (const Child& c : ChildrenOf(dialog)) {
          const RECT* first = RectOf(at_96, c.window);
          ASSERT_NE(first, nullptr);
          const RECT& r = *first;
          const int w = r.right - r.left;
          const int h = r.bottom - r.top;
          EXPECT_EQ(c.rect.left, ui::ScaleToDpi(r.left, kNewDpi));
          EXPECT_EQ(c.rect.top, ui::ScaleToDpi(r.top, kNewDpi));
          EXPECT_EQ(c.rect.right - c.rect.left, ui::ScaleToDpi(w, kNewDpi));
          // A drop-down list keeps the height of its font, whatever it is given.
          if (c.window != GetDlgItem(dialog, ui::folder_picker::kDriveList)) {
            EXPECT_EQ(c.rect.bottom - c.rect.top, ui::ScaleToDpi(h, kNewDpi));
          }
        }
        // The folder list's entries: a line of the 18-pixel font and the padding (2 at 96 dpi).
        const LRESULT entry = SendMessageW(folders, LB_GETITEMHEIGHT, 0, 0);
        EXPECT_EQ(entry, LineHeight(L"フォルダ", ui::ScaleToDpi(ui::kFontHeight, kNewDpi)) + 3);

        ChangeDpi(dialog, ui::kDesignDpi, outer_96);
        for (const Child& c : ChildrenOf(dialog)) {
          const RECT* first = RectOf(at_96, c.window);
          ASSERT_NE(first, nullptr);
          EXPECT_TRUE(EqualRect(&c.rect, first));
        }
        EXPECT_EQ(SendMessageW(folders, LB_GETITEMHEIGHT, 0, 0), entry_96);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        EXPECT_TRUE(Eventually([&] { return !IsWindow(dialog); }));
      });
}

}  // namespace
