/*
 * Implements the shared life of top-level windows: attaching to a handle, sizing, centring and
 * relaying out at a new DPI, and on top of that the modal dialogs. ShowModal passes the object's
 * address through the system to Procedure, which stores it in the dialog at WM_INITDIALOG and
 * routes later messages to Answer. Answer builds and sizes the dialog, then offers each message to
 * the DPI handling before the derived class. Exceptions are kept in the relay until the system
 * call has returned.
 */
#include "ui/toolkit/window.h"

#include <cstring>
#include <string>
#include <vector>

#include "ui/toolkit/dpi.h"
#include "ui/toolkit/font.h"

namespace ui {
namespace {

// A template for the frame alone, titled `title`: no controls, no menu, the standard dialog
// class.
std::vector<WORD> EmptyTemplate(std::wstring_view title) {
  // The menu, class and title arrays must follow the structure directly as WORDs. Without
  // DS_SETFONT no font entry follows the title.
  static_assert(sizeof(DLGTEMPLATE) % sizeof(WORD) == 0);
  DLGTEMPLATE frame{};
  frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::vector<WORD> words(sizeof frame / sizeof(WORD));
  std::memcpy(words.data(), &frame, sizeof frame);
  words.push_back(0);  // no menu
  words.push_back(0);  // the standard dialog class
  words.insert(words.end(), title.begin(), title.end());
  words.push_back(0);
  return words;
}

}  // namespace

void Window::Attach(HWND window) {
  hwnd_ = window;
  dpi_ = WindowDpi(window);
}

void Window::MoveTo(int left, int top) {
  SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Resize(SIZE outer) {
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE Window::OuterSize() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The size is read from the window, so any Resize must come first. A window 1200 high on a screen
// of 1080 gets top -60.
void Window::CenterOnScreen() {
  const SIZE size = OuterSize();
  // int division truncates toward zero, also for a screen smaller than the window.
  MoveTo((GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2,
         (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);
}

SIZE Window::OuterSizeAround(SIZE client, int dpi) const {
  // The adjusted rectangle grows outward from the client's origin, so its left and top can turn
  // negative; the differences give the size.
  RECT outer{0, 0, client.cx, client.cy};
  AdjustWindowRectForDpi(outer, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)), dpi);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

std::optional<LRESULT> Window::HandleDpiMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kGetDpiScaledSizeMessage: {
      // Here `wparam` is the DPI to come and `lparam` points to the size to fill in. dpi_ stays
      // unchanged until WM_DPICHANGED.
      const std::optional<SIZE> outer = OuterSizeAt(static_cast<int>(wparam));
      if (outer) *reinterpret_cast<SIZE*>(lparam) = *outer;
      return outer ? TRUE : FALSE;
    }
    case WM_DPICHANGED: {
      // Must precede ScaleContents, which reads Dpi().
      dpi_ = LOWORD(wparam);
      ScaleContents();
      const RECT& placed = *reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd_, nullptr, placed.left, placed.top, placed.right - placed.left,
                   placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
      OnFrameScaled();
      // Children too: a control of the same size with a new font would not repaint by itself.
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

INT_PTR Dialog::ShowModal(HWND owner, std::wstring_view title) {
  const std::vector<WORD> frame = EmptyTemplate(title);
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(frame.data()), owner,
      &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  relay_.RaiseKept();
  return result;
}

HWND Dialog::AddChild(const wchar_t* window_class, std::wstring_view text, DWORD style,
                      DWORD ex_style, int id) {
  // A view need not end in a null, which CreateWindowExW requires.
  const std::wstring caption(text);
  return CreateWindowExW(ex_style, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0,
                         0, 0, 0, Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Dialog::PlaceChild(HWND child, const Bounds& at) {
  // The control does not own the font. FALSE skips the repaint, since a DPI change redraws all
  // children afterwards.
  SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(Dpi())), FALSE);
  SetWindowPos(child, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<SIZE> Dialog::OuterSizeAt(int dpi) const {
  return OuterSizeAround(ClientSizeAt(dpi), dpi);
}

INT_PTR CALLBACK Dialog::Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    reinterpret_cast<Dialog*>(lparam)->Attach(dialog);
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG find no object yet and get the default handling.
  if (self == nullptr) return FALSE;
  INT_PTR answer = FALSE;
  if (!self->relay_.Run([&] { answer = self->Answer(message, wparam, lparam); })) {
    // This value reaches no caller: RaiseKept throws before ShowModal can return it.
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return answer;
}

INT_PTR Dialog::Answer(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    KeepOwnDialogLayout(Handle());
    OnInitDialog();
    // The children exist by now, and centring needs the final size.
    Resize(OuterSizeAround(ClientSizeAt(Dpi()), Dpi()));
    CenterOnScreen();
    // TRUE would let the dialog manager move the focus to its own choice.
    return FALSE;  // the focus is given
  }
  // Tests that there is an answer, not its value: WM_DPICHANGED answers 0 and is still handled.
  // The result itself travels in DWLP_MSGRESULT.
  if (const std::optional<LRESULT> answer = HandleDpiMessage(message, wparam, lparam)) {
    SetWindowLongPtrW(Handle(), DWLP_MSGRESULT, *answer);
    return TRUE;
  }
  return HandleMessage(message, wparam, lparam);
}

}  // namespace ui
