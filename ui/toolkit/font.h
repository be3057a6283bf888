// The one window font of the updater's windows and message dialogs, at each display scale.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// Height of the window font in logical units at 96 dpi: a 12-pixel character height.
inline constexpr int kFontHeight = -12;

// The window font at `dpi` (kFontHeight scaled), created on first use and kept for the life of
// the process.
HFONT WindowFont(int dpi);

// A memory device context with WindowFont(dpi) selected, for measuring text; valid until the
// next call.
HDC MeasuringDc(int dpi);

// The face WindowFont() uses: the designed face where the system has it, else the first
// Japanese face of a short list that it has.
const std::wstring& WindowFontFace();

}  // namespace ui
