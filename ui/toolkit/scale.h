// The window layer's one rule for display scales: every figure of a layout is designed at 96
// dots per inch and scaled on its own to the DPI its window shows at. Portable: no windows.h.
#pragma once

#include <cstdint>

namespace ui {

// The DPI the layouts are designed at; at it every figure stays as designed.
inline constexpr int kDesignDpi = 96;

// `value` (a 96-dpi figure) at `dpi`: value * dpi / 96, rounded to the nearest pixel, halves
// away from zero, as MulDiv rounds (so a negative LOGFONT height scales as its size does).
constexpr int ScaleToDpi(int value, int dpi) {
  const std::int64_t product = std::int64_t{value} * dpi;
  const std::int64_t half = kDesignDpi / 2;
  return static_cast<int>((product >= 0 ? product + half : product - half) / kDesignDpi);
}

}  // namespace ui
