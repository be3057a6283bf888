// Window classes of the layer's own windows.
#pragma once

#include <windows.h>

namespace ui {

// Registers a window class of this program with the arrow cursor, `icon` for its frame (none
// for child windows) and `background` to erase with (none: the window paints all of itself).
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr,
                         HBRUSH background = nullptr);

}  // namespace ui
