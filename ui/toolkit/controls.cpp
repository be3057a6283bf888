/*
 * Child windows for the forms, each wrapped by an object that the window finds through
 * GWLP_USERDATA. Construction creates the window, stores that pointer, then adds the control to
 * its form; destruction takes it off the form before the window goes. Messages to labels and
 * pictures pass through WindowProc to HandleMessage, while a button is a system window whose
 * clicks reach OnCommand. A layout change records new bounds first and moves the window later,
 * through PlaceWindow or the form. Labels draw their text at every WM_PAINT; pictures copy a
 * bitmap that is replaced whenever the DPI changes.
 */
#include "ui/toolkit/controls.h"

#include <algorithm>

#include "ui/toolkit/application.h"
#include "ui/toolkit/dpi.h"
#include "ui/toolkit/font.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/texts.h"
#include "ui/toolkit/window_class.h"
#include "win32/error.h"
#include "win32/gdi.h"

namespace ui {
namespace {

constexpr wchar_t kLabelClass[] = L"QmLabel";
constexpr wchar_t kPictureClass[] = L"QmPicture";
// What an empty label measures as, so that it keeps the height of a line.
constexpr wchar_t kEmptyLabelText[] = L" ";

}  // namespace

Control::Control(Form& parent, const wchar_t* window_class, DWORD style, const Bounds& designed,
                 std::wstring_view text)
    : parent_(parent), designed_(designed), bounds_(ScaleToDpi(designed, parent.Dpi())) {
  const std::wstring caption(text);
  const int id = parent.NextControlId();
  hwnd_ = CreateWindowExW(0, window_class, caption.c_str(), WS_CHILD | WS_VISIBLE | style,
                          bounds_.left, bounds_.top, bounds_.width, bounds_.height, parent.Handle(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) throw win32::UserFacingError(ui::text::kCannotCreateWindow);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(parent.Dpi())), FALSE);
  // Added last: when the creation above throws, the destructor does not run, so the form must not
  // hold the control yet.
  parent_.Add(this);
}

// DestroyWindow sends messages while GWLP_USERDATA still points here. The derived parts are gone
// by then, so a label or picture handles them in Control::HandleMessage and touches none of its
// own members.
Control::~Control() {
  parent_.Remove(this);
  DestroyWindow(hwnd_);
}

void Control::SetBoundsOnly(const Bounds& bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  parent_.ControlBoundsChanged();
}

void Control::PlaceWindow() { parent_.Place(*this); }

// Scales the designed bounds rather than the current ones, so that rounding does not build up over
// repeated DPI changes.
void Control::ChangeDpi() {
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(WindowFont(parent_.Dpi())), FALSE);
  SetBoundsOnly(ScaleToDpi(designed_, parent_.Dpi()));
}

std::wstring Control::Text() const {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)), L'\0');
  // The reported length can exceed the real one, so the string is cut to the count actually
  // copied. The + 1 counts the terminating null, which lands on the string's own.
  const int n = GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()) + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

void Control::SetText(std::wstring_view text) { SetWindowTextW(hwnd_, std::wstring(text).c_str()); }

bool Control::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled ? TRUE : FALSE); }

void Control::Focus() { SetFocus(hwnd_); }

LRESULT CALLBACK Control::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages sent during CreateWindowExW arrive before the constructor has stored the pointer.
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  try {
    return self->HandleMessage(message, wparam, lparam);
  } catch (...) {
    self->parent_.App().ShowCurrentException(self->parent_.Handle());
    // An exception must not unwind through the system code that called this procedure, so it ends
    // here with a plain result.
    return 0;
  }
}

LRESULT Control::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

Button::Button(Form& parent, const Bounds& designed, std::wstring_view caption,
               std::function<void()> on_click)
    : Control(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, designed, caption),
      on_click_(std::move(on_click)) {}

void Button::OnCommand(WORD code) {
  if (code == BN_CLICKED && on_click_) on_click_();
}

Label::Label(Form& parent, const Bounds& designed, std::wstring_view caption, Sizing sizing)
    : Control(parent, kLabelClass, 0, designed, caption), sizing_(sizing) {
  if (sizing_ == Sizing::ToContent) FitToText();
  PlaceWindow();
}

void Label::SetText(std::wstring_view text) {
  Control::SetText(text);
  if (sizing_ == Sizing::ToContent) FitToText();
  // Moved and invalidated, with whatever of the form it no longer covers.
  PlaceWindow();
}

void Label::ChangeDpi() {
  Control::ChangeDpi();
  // The base has just put the designed width and height back, so the fit must come after it.
  if (sizing_ == Sizing::ToContent) FitToText();
}

void Label::Repaint() {
  // Without RDW_INVALIDATE, areas that are already up to date are not painted again.
  RedrawWindow(Parent().Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Label::Paint() {
  const win32::PaintDc dc(Handle());
  RECT area;
  GetClientRect(Handle(), &area);
  FillRect(dc.get(), &area, GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring text = Text();
  // Declared after dc, so that the old font is selected back before the paint context ends.
  const win32::Selection font(dc.get(), WindowFont(Parent().Dpi()));
  SetTextColor(dc.get(), GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc.get(), TRANSPARENT);
  DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &area,
            DT_SINGLELINE | DT_EXPANDTABS);
}

void Label::FitToText() {
  const std::wstring text = Text();
  const std::wstring measured = text.empty() ? std::wstring(kEmptyLabelText) : text;
  RECT r{0, 0, 0, 0};
  // Measured as it is drawn: one line, "&" prefixes taken out.
  DrawTextW(MeasuringDc(Parent().Dpi()), measured.c_str(), static_cast<int>(measured.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  Bounds fitted = GetBounds();
  fitted.width = r.right - r.left;
  fitted.height = r.bottom - r.top;
  SetBoundsOnly(fitted);
}

void Label::RegisterClass() { RegisterWindowClass(kLabelClass, WindowProc); }

LRESULT Label::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return Control::HandleMessage(message, wparam, lparam);
  }
}

Picture::Picture(Form& parent, const Bounds& designed)
    : Control(parent, kPictureClass, 0, designed, L"") {
  CreateCanvas();
}

void Picture::ChangeDpi() {
  Control::ChangeDpi();
  // CreateCanvas takes its size from the bounds, so the base must scale them first.
  CreateCanvas();
}

void Picture::CreateCanvas() {
  const Bounds& size = GetBounds();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win32::Bitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  win32::MemoryDc canvas(CreateCompatibleDC(nullptr));
  // Both new objects are checked before any member changes, so a failure throws with the old
  // bitmap still selected and usable.
  if (!bitmap || !canvas) throw win32::UserFacingError(ui::text::kCannotCreateWindow);
  // The old bitmap leaves its context before either goes.
  selection_.reset();
  canvas_ = std::move(canvas);
  bitmap_ = std::move(bitmap);
  // The pixels belong to the bitmap, so a pointer taken from Pixels() ends with the next
  // CreateCanvas. Rows of 32-bit pixels have no padding: in a picture 512 wide, pixel (3, 2) is at
  // index 2 * 512 + 3 = 1027.
  pixels_ = static_cast<std::uint32_t*>(bits);
  selection_.emplace(canvas_.get(), bitmap_.get());
  const RECT all{0, 0, size.width, size.height};
  FillRect(canvas_.get(), &all, GetSysColorBrush(COLOR_BTNFACE));
}

void Picture::Invalidate() { InvalidateRect(Handle(), nullptr, FALSE); }

void Picture::RegisterClass() { RegisterWindowClass(kPictureClass, WindowProc); }

LRESULT Picture::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the bitmap covers the whole picture
    case WM_PAINT:
      Paint();
      return 0;
    default:
      return Control::HandleMessage(message, wparam, lparam);
  }
}

void Picture::Paint() {
  const win32::PaintDc dc(Handle());
  BitBlt(dc.get(), 0, 0, GetBounds().width, GetBounds().height, canvas_.get(), 0, 0, SRCCOPY);
}

}  // namespace ui
