#include "ui/toolkit/dpi.h"

#include "win32/gdi.h"

namespace ui {
namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using SetDialogDpiChangeBehaviorCall = BOOL(WINAPI*)(HWND, int, int);

// The dialog manager's own handling of a DPI change: all of it (DDC_DISABLE_ALL).
constexpr int kAllDialogDpiChangeBehaviour = 1;

// The user32 call `name`, or null where this system has none.
template <typename Call>
Call User32Call(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC found = user32 ? GetProcAddress(user32, name) : nullptr;
  // Through a pointer to a function without parameters: the one cast between function types
  // that the compiler takes as meant.
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

int ScreenDpi() {
  const win32::WindowDc screen(nullptr);
  return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

}  // namespace

int WindowDpi(HWND window) {
  static const auto get_dpi_for_window = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
  if (get_dpi_for_window) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD ex_style, int dpi) {
  static const auto adjust_for_dpi =
      User32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
  if (adjust_for_dpi && adjust_for_dpi(&rect, style, FALSE, ex_style, static_cast<UINT>(dpi))) {
    return;
  }
  AdjustWindowRectEx(&rect, style, FALSE, ex_style);
}

int SystemMetricForDpi(int index, int dpi) {
  static const auto metric_for_dpi =
      User32Call<GetSystemMetricsForDpiCall>("GetSystemMetricsForDpi");
  return metric_for_dpi ? metric_for_dpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

void KeepOwnDialogLayout(HWND dialog) {
  static const auto set_behaviour =
      User32Call<SetDialogDpiChangeBehaviorCall>("SetDialogDpiChangeBehavior");
  if (set_behaviour) {
    set_behaviour(dialog, kAllDialogDpiChangeBehaviour, kAllDialogDpiChangeBehaviour);
  }
}

Bounds ScaleToDpi(const Bounds& designed, int dpi) {
  return {ScaleToDpi(designed.left, dpi), ScaleToDpi(designed.top, dpi),
          ScaleToDpi(designed.width, dpi), ScaleToDpi(designed.height, dpi)};
}

}  // namespace ui
