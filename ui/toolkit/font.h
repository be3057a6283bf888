// The one window font of the updater's windows and message dialogs.
#pragma once

#include <windows.h>

#include <string>

namespace ui {

// Height of the window font in logical units: a 12-pixel character height.
inline constexpr int kFontHeight = -12;

// The window font, created on first use and kept for the life of the process.
HFONT WindowFont();

// A memory device context with the window font selected, for measuring text; kept for the
// life of the process.
HDC MeasuringDc();

// The face WindowFont() uses: the designed face where the system has it, else the first
// Japanese face of a short list that it has.
const std::wstring& WindowFontFace();

}  // namespace ui
