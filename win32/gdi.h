// Scoped guards for the GDI calls that come in pairs: a window's device context (GetDC and
// ReleaseDC), a painting (BeginPaint and EndPaint) and an object selected into a device context
// (SelectObject, and SelectObject again with what it replaced). Each undoes its call once, when
// it goes out of scope; none can be copied or moved, so the pair stays within one scope.
#pragma once

#include <windows.h>

namespace win32 {

// The device context of a window's client area, or of the screen for a null window.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }

  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The painting of a window in answer to WM_PAINT.
class PaintDc {
 public:
  explicit PaintDc(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { EndPaint(window_, &paint_); }

  HDC get() const noexcept { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// `object` selected into `dc` for the guard's life; the object it replaced goes back at the end,
// so that the object can be deleted (an object still selected into a device context is not).
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() {
    if (previous_) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

}  // namespace win32
