#include "ui/toolkit/form.h"

#include <algorithm>
#include <thread>

#include "resources/resource_ids.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/dpi.h"
#include "ui/toolkit/texts.h"
#include "ui/toolkit/window_class.h"
#include "win32/error.h"
#include "win32/handles.h"

namespace ui {
namespace {

constexpr wchar_t kFormClass[] = L"QmForm";
constexpr int kFirstControlId = 100;
constexpr int kScrollLine = 8;  // at 96 dpi

DWORD StyleOf(Frame frame) {
  switch (frame) {
    case Frame::Sizeable:
      return WS_OVERLAPPEDWINDOW;
    case Frame::Dialog:
      break;
  }
  return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
}

DWORD ExStyleOf(Frame frame) { return frame == Frame::Dialog ? WS_EX_DLGMODALFRAME : 0; }

}  // namespace

void Form::RegisterClass() {
  // The program's own icon on the frames and the task bar; programs without one (tests) get the
  // system's.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUILLMOOR));
  if (icon == nullptr) icon = LoadIconW(nullptr, IDI_APPLICATION);
  RegisterWindowClass(kFormClass, WindowProc, icon, GetSysColorBrush(COLOR_BTNFACE));
}

Form::Form(Application& app, Frame frame, std::wstring_view caption, SIZE size, SizeOf size_of)
    : app_(app), designed_size_(size), size_of_(size_of) {
  const Form* main = app.MainForm();
  const std::wstring text(caption);
  // Attached as it is made (WM_NCCREATE), at the DPI of the monitor it is made on.
  if (!CreateWindowExW(ExStyleOf(frame), kFormClass, text.c_str(), StyleOf(frame), CW_USEDEFAULT,
                       CW_USEDEFAULT, size.cx, size.cy, main ? main->Handle() : nullptr, nullptr,
                       GetModuleHandleW(nullptr), this)) {
    throw win32::UserFacingError(ui::text::kCannotCreateWindow);
  }
  Resize(OuterSizeAt(Dpi()).value_or(DesignedSize(Dpi())));
}

SIZE Form::DesignedSize(int dpi) const {
  return {ScaleToDpi(designed_size_.cx, dpi), ScaleToDpi(designed_size_.cy, dpi)};
}

std::optional<SIZE> Form::OuterSizeAt(int dpi) const {
  // A form designed by its client area keeps it as designed at every DPI, frame and all; one
  // designed by its outer size scales as the system scales it.
  if (size_of_ != SizeOf::Client) return std::nullopt;
  return OuterSizeAround(DesignedSize(dpi), dpi);
}

void Form::ScaleContents() {
  // The scroll bars wait for the whole new layout: the controls' new bounds in the new frame.
  updating_scroll_bars_ = true;
  for (Control* c : controls_) c->ChangeDpi();
}

void Form::OnFrameScaled() {
  updating_scroll_bars_ = false;
  UpdateScrollBars();
  for (const Control* c : controls_) Place(*c);
  OnDpiChanged();
}

Form::~Form() {
  SetWindowLongPtrW(Handle(), GWLP_USERDATA, 0);
  DestroyWindow(Handle());
}

bool Form::Visible() const { return IsWindowVisible(Handle()) != FALSE; }

void Form::Show() {
  if (Visible()) return;
  app_.Guard([this] { OnShow(); });
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
}

void Form::ShowModal() {
  HWND owner = GetWindow(Handle(), GW_OWNER);
  // Shown while its owner is hidden, the form is the only window the player has: it gets a
  // taskbar button of its own and comes to the front, so that it is found again once another
  // window covers it. Over a visible owner it stays in the owner's button, as dialogs do.
  const bool alone = !owner || !IsWindowVisible(owner);
  const LONG_PTR ex_style = GetWindowLongPtrW(Handle(), GWL_EXSTYLE);
  SetWindowLongPtrW(Handle(), GWL_EXSTYLE,
                    alone ? ex_style | WS_EX_APPWINDOW : ex_style & ~LONG_PTR{WS_EX_APPWINDOW});
  const bool disable_owner = owner && IsWindowEnabled(owner);
  if (disable_owner) EnableWindow(owner, FALSE);
  modal_ = true;
  close_modal_ = false;
  Show();
  if (alone) SetForegroundWindow(Handle());
  while (!close_modal_ && !app_.Terminated()) app_.HandleMessage();
  // The owner is enabled before the form hides, so that it takes the activation back.
  if (disable_owner) EnableWindow(owner, TRUE);
  Hide();
  modal_ = false;
}

void Form::Close() {
  if (modal_) {
    close_modal_ = true;
    return;
  }
  Hide();
  if (this == app_.MainForm()) app_.Terminate();
}

void Form::Hide() { ShowWindow(Handle(), SW_HIDE); }

int Form::NextControlId() const { return kFirstControlId + static_cast<int>(controls_.size()); }

void Form::Add(Control* control) {
  controls_.push_back(control);
  Place(*control);
  ControlBoundsChanged();
}

void Form::Remove(Control* control) { std::erase(controls_, control); }

void Form::Place(const Control& control) const {
  const Bounds& b = control.GetBounds();
  RECT before;
  GetWindowRect(control.Handle(), &before);
  MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&before), 2);
  // Moved without the system's repaint, which costs more than the move itself; the control
  // and what it leaves uncovered are invalidated instead.
  const RECT after{b.left - scroll_.x, b.top - scroll_.y, b.left - scroll_.x + b.width,
                   b.top - scroll_.y + b.height};
  SetWindowPos(control.Handle(), nullptr, after.left, after.top, b.width, b.height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
  RECT uncovered;
  if (SubtractRect(&uncovered, &before, &after)) InvalidateRect(Handle(), &uncovered, TRUE);
  InvalidateRect(control.Handle(), nullptr, TRUE);
}

void Form::ControlBoundsChanged() { UpdateScrollBars(); }

void Form::UpdateScrollBars() {
  if (updating_scroll_bars_) return;  // showing or hiding a bar resizes the client area
  updating_scroll_bars_ = true;

  int extent_x = 0;
  int extent_y = 0;
  for (const Control* c : controls_) {
    extent_x = std::max(extent_x, c->GetBounds().Right());
    extent_y = std::max(extent_y, c->GetBounds().Bottom());
  }

  // The client area as it would be without any bar, then the bars that the controls need; a
  // bar takes room from the other direction, so one may bring the other.
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  const int bar_w = SystemMetricForDpi(SM_CXVSCROLL, Dpi());
  const int bar_h = SystemMetricForDpi(SM_CYHSCROLL, Dpi());
  RECT client;
  GetClientRect(Handle(), &client);
  const int full_w = client.right + ((style & WS_VSCROLL) ? bar_w : 0);
  const int full_h = client.bottom + ((style & WS_HSCROLL) ? bar_h : 0);
  bool horizontal = extent_x > full_w;
  bool vertical = extent_y > full_h;
  if (horizontal) vertical = extent_y > full_h - bar_h;
  if (vertical) horizontal = extent_x > full_w - bar_w;
  if (horizontal) vertical = extent_y > full_h - bar_h;
  const int page_w = full_w - (vertical ? bar_w : 0);
  const int page_h = full_h - (horizontal ? bar_h : 0);

  const int x = SetBar(horizontal_, SB_HORZ, {horizontal, extent_x, page_w}, scroll_.x);
  const int y = SetBar(vertical_, SB_VERT, {vertical, extent_y, page_h}, scroll_.y);
  ScrollTo(x, y);

  updating_scroll_bars_ = false;
}

int Form::SetBar(ScrollBar& current, int bar, const ScrollBar& wanted, int position) {
  if (!wanted.shown) {
    if (current.shown) ShowScrollBar(Handle(), bar, FALSE);
    current = wanted;
    return 0;
  }
  const int clamped = std::clamp(position, 0, std::max(0, wanted.extent - wanted.page));
  // The bars are touched only when they change: the progress label resizes once a folder.
  if (!(current == wanted) || clamped != position) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = wanted.extent - 1;
    si.nPage = static_cast<UINT>(wanted.page);
    si.nPos = clamped;
    SetScrollInfo(Handle(), bar, &si, TRUE);
    if (!current.shown) ShowScrollBar(Handle(), bar, TRUE);
    current = wanted;
  }
  return clamped;
}

void Form::Scroll(int bar, WORD request) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(Handle(), bar, &si);
  int position = si.nPos;
  switch (request) {
    case SB_LINEUP:
      position -= ScaleToDpi(kScrollLine, Dpi());
      break;
    case SB_LINEDOWN:
      position += ScaleToDpi(kScrollLine, Dpi());
      break;
    case SB_PAGEUP:
      position -= static_cast<int>(si.nPage);
      break;
    case SB_PAGEDOWN:
      position += static_cast<int>(si.nPage);
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      position = si.nTrackPos;
      break;
    case SB_TOP:
      position = si.nMin;
      break;
    case SB_BOTTOM:
      position = si.nMax;
      break;
    default:
      return;
  }
  position = std::clamp(position, 0, std::max(0, si.nMax + 1 - static_cast<int>(si.nPage)));
  si.fMask = SIF_POS;
  si.nPos = position;
  SetScrollInfo(Handle(), bar, &si, TRUE);
  if (bar == SB_HORZ) {
    ScrollTo(position, scroll_.y);
  } else {
    ScrollTo(scroll_.x, position);
  }
}

void Form::ScrollTo(int x, int y) {
  if (x == scroll_.x && y == scroll_.y) return;
  scroll_ = {x, y};
  for (const Control* c : controls_) Place(*c);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void Form::RestoreFocus() {
  const bool kept = focus_ && IsWindowEnabled(focus_) && IsWindowVisible(focus_);
  if (HWND target = kept ? focus_ : GetNextDlgTabItem(Handle(), nullptr, FALSE))
    FocusControl(target);
}

void Form::FocusControl(HWND control) {
  SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

void Form::MarkDefaultButton(HWND focused) {
  constexpr LRESULT kPushButton = DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON;
  // As in a dialog, a default button keeps the style while the focus is on another kind of
  // control.
  if (!(SendMessageW(focused, WM_GETDLGCODE, 0, 0) & kPushButton)) return;
  for (const Control* c : controls_) {
    const LRESULT code = SendMessageW(c->Handle(), WM_GETDLGCODE, 0, 0);
    if ((code & DLGC_DEFPUSHBUTTON) && c->Handle() != focused) {
      SendMessageW(c->Handle(), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    } else if ((code & DLGC_UNDEFPUSHBUTTON) && c->Handle() == focused) {
      SendMessageW(c->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

void Form::RunBusy(const std::function<void()>& job) {
  const win32::Handle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ended) throw win32::UserFacingError(ui::text::kUnexpectedError, GetLastError());
  ExceptionRelay relay;
  {
    // Left once the worker has been joined, however the wait ends.
    struct Busy {
      Form& form;
      HCURSOR before;
      explicit Busy(Form& f) : form(f), before(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {
        HWND focus = GetFocus();
        if (focus && IsChild(form.Handle(), focus)) form.focus_ = focus;
        form.busy_ = true;
        EnableWindow(form.Handle(), FALSE);  // which takes the focus away
      }
      ~Busy() {
        EnableWindow(form.Handle(), TRUE);
        form.busy_ = false;
        SetCursor(before);
        if (GetActiveWindow() == form.Handle()) form.RestoreFocus();
      }
    } busy(*this);
    const std::jthread worker([&] {
      relay.Run(job);
      SetEvent(ended.get());
    });
    app_.HandleMessagesUntil(ended.get());
  }
  relay.RaiseKept();
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    created->Attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // The boundary of every event handler: nothing unwinds into the system's code; the exception
  // is shown, and the program goes on.
  try {
    return self->HandleMessage(message, wparam, lparam);
  } catch (...) {
    self->app_.ShowCurrentException(window);
    return 0;
  }
}

LRESULT Form::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (const std::optional<LRESULT> answer = HandleDpiMessage(message, wparam, lparam)) {
    return *answer;
  }
  switch (message) {
    case WM_COMMAND: {
      // A disabled form takes no clicks from the player, but a click posted to one of its
      // buttons still gets through.
      if (busy_) return 0;
      HWND child = reinterpret_cast<HWND>(lparam);
      for (Control* c : controls_) {
        if (c->Handle() == child) {
          c->OnCommand(HIWORD(wparam));
          return 0;
        }
      }
      return 0;  // Escape and Enter without a control: nothing to do
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle(), focus)) focus_ = focus;
      } else {
        RestoreFocus();
      }
      return 0;
    case WM_SIZE:
      UpdateScrollBars();
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (lparam == 0) Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wparam));
      return 0;
    case WM_CLOSE:
      // Refused while a job runs: the job ends first, then whatever it leads to.
      if (!busy_ && OnCloseQuery()) Close();
      return 0;
    case WM_SETCURSOR:
      if (!busy_) return DefWindowProcW(Handle(), message, wparam, lparam);
      SetCursor(LoadCursorW(nullptr, IDC_WAIT));
      return TRUE;
    case WM_NEXTDLGCTL: {
      // The dialog manager's request, answered as a dialog answers it: with lparam set, wparam
      // names the control; otherwise the next tab stop, or the previous one when wparam is set.
      HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                   : GetNextDlgTabItem(Handle(), GetFocus(), wparam != 0);
      if (target) {
        SetFocus(target);
        MarkDefaultButton(target);
      }
      return 0;
    }
    case DM_GETDEFID:
      for (const Control* c : controls_) {
        if (SendMessageW(c->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) {
          return MAKELRESULT(GetDlgCtrlID(c->Handle()), DC_HASDEFID);
        }
      }
      return 0;
    default:
      return DefWindowProcW(Handle(), message, wparam, lparam);
  }
}

}  // namespace ui
