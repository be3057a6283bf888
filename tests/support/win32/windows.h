// Windows of this process or of another, found as a person or a screen reader finds them (by
// caption and class), their texts, clicks and keys; pictures of what the screen shows; and the
// updater's window layer as seen from outside: its classes, its font and its display scale.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/win32/eventually.h"

namespace win32_test {

inline constexpr wchar_t kMessageClass[] = L"#32770";
// The window layer's own classes.
inline constexpr wchar_t kLabelClass[] = L"QmLabel";
inline constexpr wchar_t kPictureClass[] = L"QmPicture";
// The updater's window font at 96 dpi: 12-pixel characters.
inline constexpr int kWindowFontHeight = -12;

// ---- windows ---------------------------------------------------------------------------

// How long a message sent to another program's window is waited for: its thread may have
// stopped answering (a test that fails), and a driver must not wait with it.
inline constexpr UINT kAnswerTimeMs = 5000;

// A control's text as the control itself gives it (what GetDlgItemTextW asks for), asked with a
// time limit: the window's thread may have stopped answering (a test that fails).
std::wstring TextOf(HWND window);
// The system's copy of a window's text, as another program (a screen reader) reads it.
std::wstring SystemTextOf(HWND window);
std::wstring ClassOf(HWND window);

// The visible top-level windows of process `pid`, optionally of one class.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* window_class = nullptr);
// The same on another desktop than the driver's.
std::vector<HWND> TopWindows(HDESK desktop, DWORD pid);
HWND VisibleWindow(DWORD pid, const wchar_t* caption);
HWND WaitWindow(DWORD pid, const wchar_t* caption);
HWND WaitMessageBox(DWORD pid, std::chrono::milliseconds timeout = kTimeout);

std::vector<HWND> Children(HWND parent);
HWND ChildByText(HWND parent, std::wstring_view text);
HWND ChildByClass(HWND parent, std::wstring_view window_class);

// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);

// Posted, not sent: a click that opens a modal window would not return. A posted click reaches
// the button even when its window is disabled.
void Click(HWND button);
void CloseBox(HWND window);
// Runs `post`, which posts messages to windows of `window`'s thread, while that thread is held,
// so that all of them are in its queue before it takes the first: clicks right behind one
// another, as quick hands give them, however the machine shares its processors out. False when
// the thread could not be held (the messages are posted all the same).
bool PostAtOnce(HWND window, const std::function<void()>& post);
// The clicks on `buttons` (of one window), in order, posted at once.
bool ClickAtOnce(const std::vector<HWND>& buttons);
// As the player's hands do it, through the system's input queue: a key pressed and released,
// with `modifier` (VK_SHIFT, VK_MENU ...) held down around it when given (it goes to the window
// with the keyboard focus), and a left click of the mouse in the middle of `window` (it goes to
// whatever takes clicks there).
void PressKey(WORD key, WORD modifier = 0);
void MouseClick(HWND window);
bool HasStyle(HWND window, LONG_PTR style);
bool Gone(HWND window);
HWND FocusOf(DWORD thread);

struct MessageBoxView {
  std::wstring title;
  std::vector<std::wstring> texts;  // static texts (the icon has none)
  std::vector<HWND> buttons;
  std::vector<std::wstring> captions;  // of the buttons
};
MessageBoxView ReadMessageBox(HWND box);
// The system icon that the message dialog `box` shows, found by comparing its pixels with each
// of the system's message icons drawn here: "information", "question", "error", "warning" or
// "application" ("" when none matches, several joined by "+" when they look alike).
std::string IconShown(HWND box);

// ---- pictures --------------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first

  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  bool operator==(const Image&) const = default;
};

// A colour as a pixel of an Image.
std::uint32_t Rgb(COLORREF colour);

// What the screen shows of `window` (its whole outer rectangle), once it has repainted.
Image Capture(HWND window);
// What the screen shows of `window` now, without making it repaint first.
Image CaptureAsShown(HWND window);
// A picture of `width` x `height` that `paint` draws on a device context of its own.
Image Draw(int width, int height, const std::function<void(HDC)>& paint);
// Writes `image` as a BMP file.
void SaveBitmap(const Image& image, const std::wstring& file);

// ---- the screen ------------------------------------------------------------------------

// Sets the display mode, unchanged, again. A driver that ran the updater on a desktop of its own
// size (the small-screen cases of main_window_test.cpp) leaves the processes started after it
// seeing that desktop's size as the screen's; this gives them the display's whole.
void RestoreDisplayMode();

// ---- display scale ---------------------------------------------------------------------

// The updater's windows are designed at 96 dpi; at another DPI each figure is scaled on its own,
// rounded half away from zero.
inline constexpr int kDesignDpi = 96;
int Scaled(int value, int dpi);

// ---- text ------------------------------------------------------------------------------

// A font of the face the updater's windows use, chosen here by the window layer's own rule
// (font handles do not cross processes), at `height` (a LOGFONT height: negative for the
// character height, positive for the cell); kept for the driver's life.
HFONT UpdaterFont(int height);

// Width and height of `text` drawn on one line (DT_SINGLELINE and `flags`) in the window face at
// the LOGFONT height `height`.
SIZE Measure(const std::wstring& text, int height = kWindowFontHeight, UINT flags = 0);

}  // namespace win32_test
