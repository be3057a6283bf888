// A top-level window with its controls: created hidden, shown (fires OnShow first) or shown
// modally, closed by hiding. Forms live for the whole run; their controls keep their states
// from one showing to the next. When the controls reach beyond the client area the form shows
// scroll bars for the overhang, and hides them again when it is gone.
//
// A form is laid out at the DPI of the monitor it shows on: its size and its controls' bounds
// are designed at 96 dpi and scaled (ui/toolkit/scale.h), and they are laid out again when the
// form moves to a monitor of another scale.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace ui {

class Application;

enum class Frame {
  Sizeable,  // resizable, minimise and maximise boxes
  Dialog,    // fixed size, close box only
};

// How a form's designed size is meant: its outer size or its client area.
enum class SizeOf { Outer, Client };

class Form : public Window {
 public:
  ~Form() override;

  Application& App() const { return app_; }

  bool Visible() const;
  // Runs OnShow, then shows the form (if OnShow did not close it).
  void Show();
  // Shows the form with its owner disabled and returns once the form has been closed.
  void ShowModal();
  // Ends a modal showing; closing the main form ends the program.
  void Close();

  // Gives `control` the keyboard focus as the dialog manager does (WM_NEXTDLGCTL): a push
  // button that takes it becomes the default one, which Enter presses, and the one before it
  // gives the style up.
  void FocusControl(HWND control);

  // Runs `job` on a thread of its own and returns when it has ended, raising again what it
  // threw. Meanwhile the form is busy: disabled, under the busy cursor, still painted and
  // answering; the player's keys and clicks are dropped, never replayed, and neither its close
  // requests nor its buttons' commands are carried out. The job must not touch any window.
  void RunBusy(const std::function<void()>& job);

 protected:
  // Creates the hidden window; `owner` (the main form, for all others) stays below it. `size`
  // is designed at 96 dpi.
  Form(Application& app, Frame frame, std::wstring_view caption, SIZE size, SizeOf size_of);

  // Events; exceptions leaving them are shown by the application's exception display.
  virtual void OnCreate() {}
  virtual void OnShow() {}
  // A close request from the frame (close box, Alt+F4): true lets the form close.
  virtual bool OnCloseQuery() { return true; }
  // The form and its controls have been laid out at a new DPI; what the form drew itself (on a
  // picture) is to be drawn again.
  virtual void OnDpiChanged() {}

 private:
  friend class Application;
  friend class Control;

  static void RegisterClass();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  int NextControlId() const;
  void Add(Control* control);
  void Remove(Control* control);
  // Child position on the screen of its form: its laid-out bounds less the scroll offset.
  void Place(const Control& control) const;
  void ControlBoundsChanged();

  struct ScrollBar {
    bool shown = false;
    int extent = 0;  // of the controls, in this direction
    int page = 0;    // the client area's length
    bool operator==(const ScrollBar&) const = default;
  };
  void UpdateScrollBars();
  // Brings the window's bar to `wanted`; returns the scroll position, kept within the range.
  int SetBar(ScrollBar& current, int bar, const ScrollBar& wanted, int position);
  void Scroll(int bar, WORD request);
  void ScrollTo(int x, int y);
  void RestoreFocus();
  void MarkDefaultButton(HWND focused);
  void Hide();
  // The designed size at `dpi`.
  SIZE DesignedSize(int dpi) const;
  std::optional<SIZE> OuterSizeAt(int dpi) const final;
  void ScaleContents() final;
  void OnFrameScaled() final;

  Application& app_;
  const SIZE designed_size_;
  const SizeOf size_of_;
  std::vector<Control*> controls_;
  POINT scroll_{0, 0};
  ScrollBar horizontal_;
  ScrollBar vertical_;
  // Set while the bars are brought up to date, or held back for a new layout: a bar shown or
  // hidden, or a new frame, resizes the client area, which would bring them up to date again.
  bool updating_scroll_bars_ = false;
  HWND focus_ = nullptr;  // the control that had the focus when the form was last active
  bool modal_ = false;
  bool close_modal_ = false;
  bool busy_ = false;  // a job runs (RunBusy)
};

}  // namespace ui
