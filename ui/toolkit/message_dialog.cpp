#include "ui/toolkit/message_dialog.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "ui/toolkit/dpi.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/texts.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace ui {
namespace {

// Layout at 96 dpi, scaled to the dialog's.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextMaxWidth = 420;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
constexpr int kButtonGapAbove = 16;
constexpr int kIconId = 10;
constexpr int kTextId = 11;
constexpr int kFirstButtonId = 100;

struct Request {
  std::wstring_view title;
  MessageIcon icon;
  std::wstring_view text;
  std::vector<std::wstring_view> buttons;
  std::exception_ptr failure;  // what left the dialog procedure, raised again after the dialog
  win32::Icon icon_image;      // of the size the scale asks for; outlives the dialog
};

// Where everything goes at one scale, in client pixels.
struct Layout {
  SIZE client;
  RECT icon;
  RECT text;
  std::vector<RECT> buttons;
};

const wchar_t* SystemIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return IDI_INFORMATION;
    case MessageIcon::Question:
      return IDI_QUESTION;
    case MessageIcon::Error:
      break;
  }
  return IDI_ERROR;
}

// Made empty: Arrange() gives every child its place and font.
void AddChild(HWND dialog, const wchar_t* window_class, std::wstring_view text, DWORD style,
              int id) {
  const std::wstring caption(text);
  CreateWindowExW(0, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                  dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Size of `text` in the window font at `dpi`; `flags` adds DrawText options.
SIZE Measure(std::wstring_view text, UINT flags, int max_width, int dpi) {
  RECT r{0, 0, max_width, 0};
  DrawTextW(MeasuringDc(dpi), text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | flags);
  return {r.right - r.left, r.bottom - r.top};
}

Layout LayOut(const Request& request, int dpi) {
  const auto scaled = [dpi](int figure) { return ScaleToDpi(figure, dpi); };
  const int margin = scaled(kMargin);
  const int icon_size = scaled(kIconSize);
  const int gap = scaled(kButtonGap);
  const SIZE text =
      Measure(request.text, DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS, scaled(kTextMaxWidth), dpi);
  const int text_left = margin + icon_size + margin;
  const int text_top = margin + std::max(0, (icon_size - static_cast<int>(text.cy)) / 2);

  std::vector<int> widths;
  int row_width = -gap;
  for (auto caption : request.buttons) {
    const int w =
        std::max<int>(scaled(kButtonMinWidth),
                      Measure(caption, DT_SINGLELINE, 0, dpi).cx + scaled(kButtonPadding));
    widths.push_back(w);
    row_width += w + gap;
  }

  Layout layout;
  const int client_width = std::max(text_left + static_cast<int>(text.cx), row_width) + margin;
  const int buttons_top =
      std::max(margin + icon_size, text_top + static_cast<int>(text.cy)) + scaled(kButtonGapAbove);
  const int button_height = scaled(kButtonHeight);
  layout.client = {client_width, buttons_top + button_height + margin};
  layout.icon = {margin, margin, margin + icon_size, margin + icon_size};
  layout.text = {text_left, text_top, text_left + text.cx, text_top + text.cy};
  int left = (client_width - row_width) / 2;
  for (const int w : widths) {
    layout.buttons.push_back({left, buttons_top, left + w, buttons_top + button_height});
    left += w + gap;
  }
  return layout;
}

SIZE OuterSize(HWND dialog, const Layout& layout, int dpi) {
  RECT outer{0, 0, layout.client.cx, layout.client.cy};
  AdjustWindowRectForDpi(outer, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

void Place(HWND child, const RECT& r, int dpi) {
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(dpi)), FALSE);
  SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lays the children out at `dpi`, the system icon drawn at the size of the scale.
void Arrange(HWND dialog, Request& request, const Layout& layout, int dpi) {
  const int icon_size = ScaleToDpi(kIconSize, dpi);
  win32::Icon icon(static_cast<HICON>(
      LoadImageW(nullptr, SystemIcon(request.icon), IMAGE_ICON, icon_size, icon_size, 0)));
  HWND icon_control = GetDlgItem(dialog, kIconId);
  SendMessageW(
      icon_control, STM_SETICON,
      reinterpret_cast<WPARAM>(icon ? icon.get() : LoadIconW(nullptr, SystemIcon(request.icon))),
      0);
  request.icon_image = std::move(icon);  // the one shown before goes only once replaced
  Place(icon_control, layout.icon, dpi);
  Place(GetDlgItem(dialog, kTextId), layout.text, dpi);
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    Place(GetDlgItem(dialog, kFirstButtonId + static_cast<int>(i)), layout.buttons[i], dpi);
  }
  // Children too: a control of the same size with a new font would not repaint by itself.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Initialise(HWND dialog, Request& request) {
  KeepOwnDialogLayout(dialog);
  SetWindowTextW(dialog, std::wstring(request.title).c_str());
  AddChild(dialog, L"STATIC", L"", SS_ICON, kIconId);
  AddChild(dialog, L"STATIC", request.text, SS_LEFT | SS_NOPREFIX, kTextId);
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    AddChild(dialog, L"BUTTON", request.buttons[i], style, kFirstButtonId + static_cast<int>(i));
  }

  const int dpi = WindowDpi(dialog);
  const Layout layout = LayOut(request, dpi);
  Arrange(dialog, request, layout, dpi);
  const SIZE outer = OuterSize(dialog, layout, dpi);
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (HWND first = GetDlgItem(dialog, kFirstButtonId)) SetFocus(first);
}

INT_PTR Handle(HWND dialog, Request& request, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(dialog, request);
      return FALSE;  // the focus is set
    case kGetDpiScaledSizeMessage: {
      const int dpi = static_cast<int>(wparam);
      *reinterpret_cast<SIZE*>(lparam) = OuterSize(dialog, LayOut(request, dpi), dpi);
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_DPICHANGED: {
      const int dpi = LOWORD(wparam);
      Arrange(dialog, request, LayOut(request, dpi), dpi);
      const RECT& placed = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(dialog, nullptr, placed.left, placed.top, placed.right - placed.left,
                   placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
      SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOWTEXT));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (id >= kFirstButtonId && id < kFirstButtonId + static_cast<int>(request.buttons.size())) {
        EndDialog(dialog, id - kFirstButtonId + 1);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
  auto* request = reinterpret_cast<Request*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (request == nullptr) return FALSE;
  // Nothing may unwind through the system's dialog code: a failure ends the dialog and is
  // raised again once DialogBoxIndirectParamW has returned.
  try {
    return Handle(dialog, *request, message, wparam, lparam);
  } catch (...) {
    request->failure = std::current_exception();
    EndDialog(dialog, 0);
    return TRUE;
  }
}

}  // namespace

std::optional<std::size_t> ShowMessageDialog(HWND owner, std::wstring_view title, MessageIcon icon,
                                             std::wstring_view text,
                                             std::initializer_list<std::wstring_view> buttons) {
  Request request{title, icon, text, buttons, nullptr, {}};

  // An empty template: style, extended style, no items, position and size (laid out at
  // initialisation), then no menu, the standard dialog class and an empty title.
  struct alignas(DWORD) Template {
    DWORD style;
    DWORD ex_style;
    WORD items;
    short x, y, cx, cy;
    WORD menu, window_class, title;
  };
  static_assert(sizeof(Template) == 24);
  const Template dialog{
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(&dialog), owner, DialogProc,
      reinterpret_cast<LPARAM>(&request));
  if (request.failure) std::rethrow_exception(request.failure);
  if (result <= 0) return std::nullopt;
  return static_cast<std::size_t>(result - 1);
}

void ShowInformation(HWND owner, std::wstring_view text, std::wstring_view button) {
  ShowMessageDialog(owner, ui::text::kInformationTitle, MessageIcon::Information, text, {button});
}

void ShowInformation(HWND owner, std::wstring_view text) {
  ShowInformation(owner, text, ui::text::kOkButton);
}

bool Confirm(HWND owner, std::wstring_view question) {
  return ShowMessageDialog(owner, ui::text::kConfirmationTitle, MessageIcon::Question, question,
                           {ui::text::kYesButton, ui::text::kNoButton}) == 0u;
}

}  // namespace ui
