#include "ui/toolkit/message_dialog.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "ui/toolkit/font.h"
#include "ui/toolkit/texts.h"
#include "win32/error.h"

namespace ui {
namespace {

// Layout in pixels.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextMaxWidth = 420;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonPadding = 16;
constexpr int kButtonGap = 8;
constexpr int kButtonGapAbove = 16;
constexpr int kFirstButtonId = 100;

struct Request {
  std::wstring_view title;
  MessageIcon icon;
  std::wstring_view text;
  std::vector<std::wstring_view> buttons;
  std::exception_ptr failure;  // what left the dialog procedure, raised again after the dialog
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

HWND AddChild(HWND dialog, const wchar_t* window_class, std::wstring_view text, DWORD style, RECT r,
              int id) {
  const std::wstring caption(text);
  HWND child = CreateWindowExW(0, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style,
                               r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont()), FALSE);
  return child;
}

// Size of `text` in the window font; `flags` adds DrawText options.
SIZE Measure(std::wstring_view text, UINT flags, int max_width) {
  RECT r{0, 0, max_width, 0};
  DrawTextW(MeasuringDc(), text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | flags);
  return {r.right - r.left, r.bottom - r.top};
}

void Layout(HWND dialog, const Request& request) {
  SetWindowTextW(dialog, std::wstring(request.title).c_str());

  const SIZE text =
      Measure(request.text, DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS, kTextMaxWidth);
  const int text_left = kMargin + kIconSize + kMargin;
  const int text_top = kMargin + std::max(0, (kIconSize - static_cast<int>(text.cy)) / 2);

  std::vector<int> widths;
  int row_width = -kButtonGap;
  for (auto caption : request.buttons) {
    const int w =
        std::max<int>(kButtonMinWidth, Measure(caption, DT_SINGLELINE, 0).cx + kButtonPadding);
    widths.push_back(w);
    row_width += w + kButtonGap;
  }

  const int client_width = std::max(text_left + static_cast<int>(text.cx), row_width) + kMargin;
  const int buttons_top =
      std::max(kMargin + kIconSize, text_top + static_cast<int>(text.cy)) + kButtonGapAbove;
  const int client_height = buttons_top + kButtonHeight + kMargin;

  HWND icon = AddChild(dialog, L"STATIC", L"", SS_ICON,
                       {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}, -1);
  SendMessageW(icon, STM_SETICON,
               reinterpret_cast<WPARAM>(LoadIconW(nullptr, SystemIcon(request.icon))), 0);
  AddChild(dialog, L"STATIC", request.text, SS_LEFT | SS_NOPREFIX,
           {text_left, text_top, text_left + text.cx, text_top + text.cy}, -1);

  int left = (client_width - row_width) / 2;
  HWND first = nullptr;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const DWORD style = WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = AddChild(dialog, L"BUTTON", request.buttons[i], style,
                      {left, buttons_top, left + widths[i], buttons_top + kButtonHeight},
                      kFirstButtonId + static_cast<int>(i));
    if (i == 0) first = b;
    left += widths[i] + kButtonGap;
  }

  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  RECT outer{0, 0, client_width, client_height};
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  const int w = outer.right - outer.left;
  const int h = outer.bottom - outer.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  if (first) SetFocus(first);
}

INT_PTR Handle(HWND dialog, const Request& request, UINT message, WPARAM wparam) {
  switch (message) {
    case WM_INITDIALOG:
      Layout(dialog, request);
      return FALSE;  // the focus is set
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
    return Handle(dialog, *request, message, wparam);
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
  Request request{title, icon, text, buttons, nullptr};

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
