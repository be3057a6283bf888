// The child controls of a form: push button, label and picture. Each is a thin object over its
// window, reached from the window through GWLP_USERDATA. Each is designed in 96-dpi figures
// relative to the form's client area; its bounds are those figures scaled to the form's DPI, in
// pixels, as laid out before any scrolling.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "win32/gdi.h"
#include "win32/handles.h"

namespace ui {

class Form;

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const Bounds&) const = default;
};

class Control {
 public:
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control();

  HWND Handle() const { return hwnd_; }
  // In pixels at the form's DPI.
  const Bounds& GetBounds() const { return bounds_; }

  virtual std::wstring Text() const;
  virtual void SetText(std::wstring_view text);

  bool Enabled() const;
  void SetEnabled(bool enabled);
  void Focus();

 protected:
  // Creates the window as a child of `parent` (the controls' windows go with the form's) at
  // `designed` (96-dpi figures) scaled to the form's DPI.
  Control(Form& parent, const wchar_t* window_class, DWORD style, const Bounds& designed,
          std::wstring_view text);

  Form& Parent() const { return parent_; }
  // Takes `bounds` (pixels) as the control's place (the form's scroll bars follow) without
  // moving the window yet; PlaceWindow() moves it.
  void SetBoundsOnly(const Bounds& bounds);
  void PlaceWindow();
  // Takes the form's new DPI: the window font and the designed bounds at it. The form moves
  // the window afterwards.
  virtual void ChangeDpi();

  // The window procedure of the layer's own control classes. It hands each message to the
  // control's HandleMessage and stops every exception there: the application's exception
  // display shows it, and the program goes on.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // A message to a control of the layer's own classes: the system's default handling unless a
  // control overrides it.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  friend class Form;
  // A notification (BN_CLICKED ...) that the control sent to its form.
  virtual void OnCommand(WORD) {}

  Form& parent_;
  const Bounds designed_;
  Bounds bounds_;
  HWND hwnd_ = nullptr;
};

// A push button; `on_click` runs on every click. Buttons take the tab order in which they are
// created.
class Button : public Control {
 public:
  Button(Form& parent, const Bounds& designed, std::wstring_view caption,
         std::function<void()> on_click);

 private:
  void OnCommand(WORD code) override;

  std::function<void()> on_click_;
};

// A single-line text, never wrapped, on the form's colour. "&" underlines the character after
// it and "&&" shows one "&"; the system's copy of the text (which other programs read) is the
// text as given. A label sized to its content takes the width and height of its text in the
// window font whenever the text changes (an empty text measures as one space) or the DPI does;
// only the place of its designed bounds counts. Every painting covers the label's whole area:
// its background first, then the text clipped to it, so that nothing of an earlier text stays.
class Label : public Control {
 public:
  enum class Sizing { Fixed, ToContent };

  Label(Form& parent, const Bounds& designed, std::wstring_view caption,
        Sizing sizing = Sizing::Fixed);

  void SetText(std::wstring_view text) override;
  // Paints now, without waiting for the message loop, what the last change left to paint: the
  // label, and the part of the form that a shorter text no longer covers.
  void Repaint();

  // Registers the label's window class; the application calls it once.
  static void RegisterClass();

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void ChangeDpi() override;
  void Paint();
  void FitToText();

  Sizing sizing_;
};

// A picture holding a bitmap of its own size (32 bits a pixel) that the program draws on
// through Canvas() and that the picture paints from. A new DPI gives it a new, empty bitmap of
// its new size, to be drawn again (Form::OnDpiChanged).
class Picture : public Control {
 public:
  Picture(Form& parent, const Bounds& designed);

  // A memory device context with the bitmap selected. Call Invalidate() after drawing.
  HDC Canvas() const { return canvas_.get(); }
  // The bitmap's pixels, top row first, 0x00RRGGBB each.
  const std::uint32_t* Pixels() const { return pixels_; }
  void Invalidate();

  // Registers the picture's window class; the application calls it once.
  static void RegisterClass();

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  void ChangeDpi() override;
  // A bitmap of the picture's size, filled with the form's colour.
  void CreateCanvas();
  void Paint();

  // Undone in reverse: the bitmap leaves the device context, the context goes, then the bitmap.
  win32::Bitmap bitmap_;
  win32::MemoryDc canvas_;
  std::optional<win32::Selection> selection_;
  std::uint32_t* pixels_ = nullptr;
};

}  // namespace ui
