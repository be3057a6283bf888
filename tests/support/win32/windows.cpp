/*
 * Finds windows by process, class and caption, reads and works them through messages or injected
 * input, and compares or saves what the screen shows as pixels. Lookups enumerate afresh on every
 * call and filter the result, and the waiting forms repeat such a lookup through Eventually.
 * Pictures pass through Draw, which gives screen copies and icons drawn here the same pixel form,
 * so that they can be compared with ==. The only state kept between calls is the font cache in
 * UpdaterFont.
 */
#include "tests/support/win32/windows.h"

#include <cstdio>
#include <map>
#include <thread>

#include "ui/toolkit/font.h"
#include "win32/gdi.h"
#include "win32/handles.h"

namespace win32_test {
namespace {

// Passed through the enumeration's LPARAM: pid and window_class are the filter, found collects the
// matches. A null window_class lets every class through.
struct TopQuery {
  DWORD pid;
  const wchar_t* window_class;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND w, LPARAM p) {
  auto& q = *reinterpret_cast<TopQuery*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == q.pid && IsWindowVisible(w) && (!q.window_class || ClassOf(w) == q.window_class)) {
    q.found.push_back(w);
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND w, LPARAM p) {
  // EnumChildWindows also descends into children of children, so Children and the searches built
  // on it cover the whole tree below the parent.
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

}  // namespace

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = L"";
  DWORD_PTR copied = 0;
  // When the time limit passes, text keeps its initial empty string, so a window that does not
  // answer looks like one without text. The buffer holds 1023 characters and the terminator;
  // longer text is cut.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                      kAnswerTimeMs, &copied);
  return text;
}

std::wstring SystemTextOf(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* window_class) {
  TopQuery query{pid, window_class, {}};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

std::vector<HWND> TopWindows(HDESK desktop, DWORD pid) {
  TopQuery query{pid, nullptr, {}};
  EnumDesktopWindows(desktop, CollectTop, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

HWND VisibleWindow(DWORD pid, const wchar_t* caption) {
  for (HWND w : TopWindows(pid)) {
    if (TextOf(w) == caption) return w;
  }
  return nullptr;
}

HWND WaitWindow(DWORD pid, const wchar_t* caption) {
  HWND found = nullptr;
  // Each attempt overwrites found, so it is null after a wait that ran out and otherwise the
  // window that ended it.
  Eventually([&] { return (found = VisibleWindow(pid, caption)) != nullptr; });
  return found;
}

HWND WaitMessageBox(DWORD pid, std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  Eventually(
      [&] {
        // The class is that of dialogs in general, so any visible dialog of the process counts,
        // not just a message box.
        const auto boxes = TopWindows(pid, kMessageClass);
        found = boxes.empty() ? nullptr : boxes.front();
        return found != nullptr;
      },
      timeout);
  return found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND ChildByText(HWND parent, std::wstring_view text) {
  for (HWND c : Children(parent)) {
    if (TextOf(c) == text) return c;
  }
  return nullptr;
}

HWND ChildByClass(HWND parent, std::wstring_view window_class) {
  for (HWND c : Children(parent)) {
    if (ClassOf(c) == window_class) return c;
  }
  return nullptr;
}

RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // The rectangle is mapped as two points from the screen (null) to the parent's client area. With
  // the client origin at (100, 200), a corner at (110, 230) becomes (10, 30).
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
void CloseBox(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// The window must belong to another thread, since a thread that suspends itself cannot go on to
// resume itself. The callback must only post: a sent message would wait for the thread held here.
bool PostAtOnce(HWND window, const std::function<void()>& post) {
  const DWORD thread_id = GetWindowThreadProcessId(window, nullptr);
  const win32::Handle thread(
      OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, thread_id));
  // SuspendThread returns the previous suspend count, so 0 is a success and only -1 means failure.
  const bool suspended = thread && SuspendThread(thread.get()) != static_cast<DWORD>(-1);
  bool held = suspended;
  if (suspended) {
    // A suspension takes effect some time after SuspendThread returns; reading the thread's
    // registers waits for it.
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL;
    held = GetThreadContext(thread.get(), &registers) != FALSE;
  }
  post();
  // Depends on suspended, not on held: a thread whose registers could not be read is still
  // suspended and has to be released.
  if (suspended) ResumeThread(thread.get());
  return held;
}

bool ClickAtOnce(const std::vector<HWND>& buttons) {
  if (buttons.empty()) return false;
  return PostAtOnce(buttons.front(), [&] {
    for (HWND button : buttons) Click(button);
  });
}

// With VK_SHIFT the order is Shift down, key down, key up, Shift up. One SendInput call keeps
// other input from falling between these events.
void PressKey(WORD key, WORD modifier) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD virtual_key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtual_key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  if (modifier) add(modifier, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (modifier) add(modifier, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void MouseClick(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // The button events carry no position and act where the cursor is, so it has to be moved first.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

bool HasStyle(HWND window, LONG_PTR style) {
  return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style;
}

bool Gone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is set; the zeroed structure then yields a null focus.
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView v{TextOf(box), {}, {}, {}};
  for (HWND c : Children(box)) {
    if (ClassOf(c) == L"Button") {
      // Buttons and captions grow together, so the same index in both means the same button.
      v.buttons.push_back(c);
      v.captions.push_back(TextOf(c));
    } else if (!TextOf(c).empty()) {
      v.texts.push_back(TextOf(c));
    }
  }
  return v;
}

std::string IconShown(HWND box) {
  HWND icon = nullptr;
  for (HWND c : Children(box)) {
    // The static control's type is a number in the low style bits, not a set of flags, so it is
    // masked out and compared whole.
    if (ClassOf(c) == L"Static" && (GetWindowLongPtrW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      icon = c;
    }
  }
  if (!icon) return "";
  const Image shown = Capture(icon);
  const struct {
    const wchar_t* id;
    const char* name;
  } kIcons[] = {{IDI_INFORMATION, "information"},
                {IDI_QUESTION, "question"},
                {IDI_ERROR, "error"},
                {IDI_WARNING, "warning"},
                {IDI_APPLICATION, "application"}};
  std::string matches;
  for (const auto& candidate : kIcons) {
    // As the static control draws its icon: over its background, the dialog's face colour.
    const Image drawn = Draw(shown.width, shown.height, [&](HDC dc) {
      const RECT all{0, 0, shown.width, shown.height};
      FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
      DrawIconEx(dc, 0, 0, LoadIconW(nullptr, candidate.id), shown.width, shown.height, 0, nullptr,
                 DI_NORMAL);
    });
    if (drawn != shown) continue;
    if (!matches.empty()) matches += '+';
    matches += candidate.name;
  }
  return matches;
}

Image Draw(int width, int height, const std::function<void(HDC)>& paint) {
  Image image{width, height, {}};
  const win32::MemoryDc memory(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  // The negative height puts the top row first, and 32-bit pixels leave no padding between rows,
  // so the bits can be copied as one run of width * height values.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const win32::Bitmap bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const win32::Selection selected(memory.get(), bitmap.get());
  paint(memory.get());
  // GDI may batch drawing calls; they must be finished before the bits are read directly.
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  image.pixels.assign(first,
                      first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The top byte is no part of the colour and may differ between drawing calls, so it is cleared
  // for comparisons.
  for (auto& p : image.pixels) p &= 0x00FFFFFFu;
  return image;
}

Image Capture(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return CaptureAsShown(window);
}

Image CaptureAsShown(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // The source is the screen, not the window, so anything lying over the window appears in the
  // picture.
  const win32::WindowDc screen(nullptr);
  const Image image = Draw(r.right - r.left, r.bottom - r.top, [&](HDC dc) {
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen.get(), r.left, r.top, SRCCOPY);
  });
  return image;
}

void SaveBitmap(const Image& image, const std::wstring& file_name) {
  BITMAPINFOHEADER header{
      sizeof(BITMAPINFOHEADER), image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // A 100 x 50 image has 20000 bytes of pixels; with headers of 14 and 40 bytes they start at
  // offset 54 and the file size is 20054.
  const auto image_size = static_cast<DWORD>(image.pixels.size() * sizeof(std::uint32_t));
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + image_size;
  if (FILE* out = _wfopen(file_name.c_str(), L"wb")) {
    std::fwrite(&file, sizeof(file), 1, out);
    std::fwrite(&header, sizeof(header), 1, out);
    std::fwrite(image.pixels.data(), image_size, 1, out);
    std::fclose(out);
  }
}

void RestoreDisplayMode() { ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr); }

// At 144 dpi, 25 gives 37.5 and becomes 38, while -12 becomes -18, so font heights keep their
// sign.
int Scaled(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

HFONT UpdaterFont(int height) {
  static std::map<int, HFONT> fonts;
  // A new height starts as a null entry, filled below. If creation fails it stays null and the
  // next call tries again. Callers must not delete the font, which later calls return again.
  HFONT& font = fonts[height];
  if (!font) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpynW(lf.lfFaceName, ui::WindowFontFace().c_str(), LF_FACESIZE);
    font = CreateFontIndirectW(&lf);
  }
  return font;
}

SIZE Measure(const std::wstring& text, int height, UINT flags) {
  const win32::WindowDc screen(nullptr);
  const win32::Selection font(screen.get(), UpdaterFont(height));
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT only sizes the rectangle and draws nothing. An ampersand counts as a mnemonic
  // prefix unless flags contains DT_NOPREFIX.
  DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | flags);
  return {r.right - r.left, r.bottom - r.top};
}

std::uint32_t Rgb(COLORREF colour) {
  // A COLORREF has red in its lowest byte, an Image pixel has blue there: 0x00563412 becomes
  // 0x00123456.
  return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (GetGValue(colour) << 8) |
         GetBValue(colour);
}

}  // namespace win32_test
