// What the window layer's top-level windows share, so that each rule of theirs is written once:
// a window's DPI, its outer size, its place on the screen and the one way it is laid out again at
// a new DPI, for the forms and the dialogs alike; the dialogs' template and modal showing; and
// the relay that carries a failure out of the system's code.
#pragma once

#include <windows.h>

#include <exception>
#include <optional>
#include <string_view>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/scale.h"

namespace ui {

// Carries an exception out of code that the system calls (a dialog procedure, a thread's start)
// to the caller of the system call, which raises it again once that call has returned: nothing
// unwinds through the system's code.
class ExceptionRelay {
 public:
  // Runs `code`; false when it threw, its exception kept.
  template <typename F>
  bool Run(F&& code) {
    try {
      code();
      return true;
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
  }
  // Raises the kept exception again, if there is one.
  void RaiseKept() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

// A top-level window laid out at the DPI of the monitor it shows on. Told of a new DPI, it is
// laid out again in one order: its contents take the new DPI, the frame takes the rectangle the
// system suggests, what depends on the client area follows, and all of it is drawn again.
class Window {
 public:
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND Handle() const { return hwnd_; }
  // The DPI the window is laid out at.
  int Dpi() const { return dpi_; }

  // Outer position of the window on the screen.
  void MoveTo(int left, int top);
  SIZE OuterSize() const;
  // Centres the window on the whole primary display by its outer size.
  void CenterOnScreen();

 protected:
  Window() = default;
  virtual ~Window() = default;

  // Takes `window` as this object's, at the DPI of the monitor it is made on.
  void Attach(HWND window);
  void Resize(SIZE outer);
  // The outer size of this window around a client area of `client` pixels at `dpi`.
  SIZE OuterSizeAround(SIZE client, int dpi) const;
  // Answers the system's messages of a DPI change (WM_DPICHANGED, kGetDpiScaledSizeMessage);
  // nothing for any other message.
  std::optional<LRESULT> HandleDpiMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // The outer size the window takes at `dpi`, or nothing where the system is to scale the one
  // it has.
  virtual std::optional<SIZE> OuterSizeAt(int dpi) const = 0;
  // The contents take Dpi(): their fonts and their designed figures at it.
  virtual void ScaleContents() = 0;
  // The frame has taken its place at the new DPI.
  virtual void OnFrameScaled() {}

  HWND hwnd_ = nullptr;
  int dpi_ = kDesignDpi;
};

// A modal dialog of the standard dialog class, made from an empty template: its own code makes
// its children and lays them out in pixels at the dialog's DPI, so that nothing depends on
// dialog units. It opens centred on the screen at its size for that DPI.
class Dialog : public Window {
 protected:
  Dialog() = default;

  // Shows the dialog over `owner` (disabled meanwhile; may be null) and returns the value it was
  // ended with (EndDialog), or -1 when the system could not show it. A failure in its procedure
  // ends it and is raised again here, once it has closed.
  INT_PTR ShowModal(HWND owner, std::wstring_view title);

  // A child of `window_class` with `text`, made empty (PlaceChild lays it out); null when the
  // system refuses it.
  HWND AddChild(const wchar_t* window_class, std::wstring_view text, DWORD style, DWORD ex_style,
                int id);
  // Gives `child` the window font at Dpi() and `at` (pixels in the client area).
  void PlaceChild(HWND child, const Bounds& at);

 private:
  // The client area at `dpi`.
  virtual SIZE ClientSizeAt(int dpi) const = 0;
  // Makes the children, lays them out at Dpi() and gives one of them the focus.
  virtual void OnInitDialog() = 0;
  // Any other message, as a dialog procedure answers it: TRUE when it was handled.
  virtual INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) = 0;

  std::optional<SIZE> OuterSizeAt(int dpi) const final;
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Answer(UINT message, WPARAM wparam, LPARAM lparam);

  ExceptionRelay relay_;
};

}  // namespace ui
