// The display scale of a window, and the system's figures at a given scale. The DPI calls of
// newer systems are looked up at run time, so that the updater still starts on systems without
// them (Windows 7, 8.1), which fall back to the screen's one DPI.
#pragma once

#include <windows.h>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/scale.h"

namespace ui {

// Asked of a window before its DPI changes (Windows 10 1703 and later): wparam the new DPI,
// lparam a SIZE to fill with the window's outer size there; TRUE when it is filled. Newer than
// the system headers of the oldest system the updater runs on.
inline constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;

// The DPI `window` shows at: its monitor's, where the system tells windows apart, else the
// screen's.
int WindowDpi(HWND window);

// Widens `rect`, a client area, to the outer rectangle of a window of `style` and `ex_style`
// at `dpi` (without a menu).
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD ex_style, int dpi);

// GetSystemMetrics(index) at `dpi`.
int SystemMetricForDpi(int index, int dpi);

// Leaves the layout of `dialog` to its own procedure when its DPI changes: the dialog manager's
// own rescaling knows only the controls of a dialog template, and these dialogs have none.
void KeepOwnDialogLayout(HWND dialog);

// A designed (96-dpi) rectangle at `dpi`, each figure scaled on its own.
Bounds ScaleToDpi(const Bounds& designed, int dpi);

}  // namespace ui
