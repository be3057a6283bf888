/*
 * Starts the updater as a child process and works it from outside through its window handles,
 * posted messages, simulated input, registry value and screen pixels. Windows are found by
 * enumerating those of a process id, and the waiting functions repeat that search until the window
 * turns up or time runs out, since the updater runs on its own schedule. Expected pictures are
 * painted into memory bitmaps by the same routine that holds screen captures, so the two can be
 * compared pixel by pixel. Expected file contents are decoded from the updater's own resources and
 * kept in a cache for the whole run.
 */
#include "tests/e2e/driver_support.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "codec/digest.h"
#include "codec/payload_list.h"
#include "tests/support/vector_sink.h"
#include "ui/toolkit/font.h"

#include "win32/gdi.h"
#include "win32/handles.h"

namespace e2e {
namespace {

constexpr wchar_t kRecordKey[] = L"Software\\Kestrelby\\QUILLMOOR";
constexpr wchar_t kRecordValue[] = L"GameDir";

// Carries the filter into the enumeration callback and the matches out of it, through the single
// LPARAM. A null window_class accepts every class.
struct TopQuery {
  DWORD pid;
  const wchar_t* window_class;
  std::vector<HWND> found;
};

// Serves both EnumWindows and EnumDesktopWindows. Hidden windows are left out, so a window that
// exists but is not shown counts as not found. Returning FALSE would end the enumeration at the
// first window.
BOOL CALLBACK CollectTop(HWND w, LPARAM p) {
  auto& q = *reinterpret_cast<TopQuery*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == q.pid && IsWindowVisible(w) && (!q.window_class || ClassOf(w) == q.window_class)) {
    q.found.push_back(w);
  }
  return TRUE;
}

// EnumChildWindows also descends into children of children, so the list holds all descendants, not
// just the direct ones.
BOOL CALLBACK CollectChild(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

}  // namespace

// Removes the key with its values. If the key does not exist, the call merely returns an error
// code, which is ignored, so this can run before any record was written.
void DeleteRecord() { RegDeleteKeyW(HKEY_CURRENT_USER, kRecordKey); }

// Takes the type and raw bytes, so that a value of a type other than string can be planted too.
// The size is in bytes, not characters.
bool WriteRecord(DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegSetValueExW(key, kRecordValue, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return true;
}

bool SetRecord(const std::wstring& folder) {
  // REG_SZ data includes its terminator: a folder of 4 characters is stored as (4 + 1) * 2 = 10
  // bytes.
  return WriteRecord(REG_SZ, folder.c_str(),
                     static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

std::optional<std::wstring> ReadRecord() {
  wchar_t buffer[1024];
  DWORD size = sizeof(buffer);
  // The type filter makes a value that is not REG_SZ fail just like a missing one, and
  // RegGetValueW guarantees the terminator that the conversion below relies on. A text too long
  // for the buffer also gives nullopt.
  if (RegGetValueW(HKEY_CURRENT_USER, kRecordKey, kRecordValue, RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

Updater::Updater(HANDLE standard_error, const wchar_t* desktop, const wchar_t* program) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (standard_error) {
    // With this flag all three standard handles are taken from the structure; input and output
    // stay null. The caller's handle must itself be inheritable, as the TRUE passed to
    // CreateProcessW only lets inheritable handles through.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = standard_error;
  }
  std::wstring desktop_name = desktop ? desktop : L"";
  if (desktop) si.lpDesktop = desktop_name.data();
  // Quoted so that a path with spaces stays one argument, and held in a writable string because
  // CreateProcessW may modify its command line.
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  started_ = CreateProcessW(program, command.data(), nullptr, nullptr,
                            standard_error ? TRUE : FALSE, 0, nullptr, kWork, &si, &pi_) != FALSE;
}

// Ends an updater that a test left running, so that it cannot disturb the next one.
// TerminateProcess only starts the ending, hence the second wait: after it the process no longer
// runs.
Updater::~Updater() {
  if (!started_) return;
  if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, INFINITE);
  }
  CloseHandle(pi_.hThread);
  CloseHandle(pi_.hProcess);
}

// Returns nullopt if the process still runs when the time is up; a timeout of zero just asks
// without waiting.
std::optional<DWORD> Updater::WaitExit(std::chrono::milliseconds timeout) const {
  if (WaitForSingleObject(pi_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

// Opened once on first use and kept open until the test program ends, so callers must not close
// it. It is inheritable and can therefore be given to Updater as its standard error.
HANDLE NulStream() {
  static const HANDLE nul = [] {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       OPEN_EXISTING, 0, nullptr);
  }();
  return nul;
}

// Asks the window itself by message, so a control that answers WM_GETTEXT in its own way is heard.
// The limit of 5 seconds keeps a hung updater from blocking the test; the result is then empty.
// Texts are cut at 1023 characters.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = L"";
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                      &copied);
  return text;
}

// For a window of another process, GetWindowTextW sends no message but reads the text the system
// keeps for it. It can thus differ from TextOf when a control holds its text itself.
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

// EnumWindows sees only the desktop of the calling thread; this overload reaches an updater
// started on another one.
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

// Returns null if no visible window with exactly this caption appears in time.
HWND WaitWindow(DWORD pid, const wchar_t* caption) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = VisibleWindow(pid, caption)) != nullptr; });
  return found;
}

HWND WaitMessageBox(DWORD pid, std::chrono::milliseconds timeout) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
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
  // Converts both corners from screen coordinates to the client area of the direct parent. In a
  // scrolled window the result moves with the scroll position.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Posted, not sent: a click that opens a modal dialog would otherwise hold the test until that
// dialog closes. Callers must wait for the effect.
void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }
void CloseBox(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Sends real keyboard input to whichever window has the focus. The modifier encloses the key:
// Shift with Tab gives Shift down, Tab down, Tab up, Shift up. Zero means no modifier.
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

// Presses at the centre of the window, e.g. x = 140 for edges 100 and 180. The input goes to
// whatever lies on top at that point, so the window must not be covered.
void MouseClick(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT inputs[2]{};
  inputs[0].type = inputs[1].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, inputs, sizeof(INPUT));
}

// Requires all the given bits. WS_CAPTION, for one, consists of two bits, and a test for nonzero
// would accept either alone.
bool HasStyle(HWND window, LONG_PTR style) {
  return (GetWindowLongPtrW(window, GWL_STYLE) & style) == style;
}

bool Gone(HWND window) { return !IsWindow(window) || !IsWindowVisible(window); }

// GetFocus knows only the caller's own thread, so the focus is asked for by thread id. The result
// is null if the query fails.
HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(thread, &info);
  return info.hwndFocus;
}

// Entries of buttons and captions match by index. Other children without text, such as an icon,
// are skipped.
MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView v{TextOf(box), {}, {}, {}};
  for (HWND c : Children(box)) {
    if (ClassOf(c) == L"Button") {
      v.buttons.push_back(c);
      v.captions.push_back(TextOf(c));
    } else if (!TextOf(c).empty()) {
      v.texts.push_back(TextOf(c));
    }
  }
  return v;
}

// Recognises the icon by comparing its pixels with each stock icon drawn at the same size. If
// several look alike, their names are joined, as in "information+question"; no icon or no match
// gives an empty string.
std::string IconShown(HWND box) {
  HWND icon = nullptr;
  for (HWND c : Children(box)) {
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

// Runs paint on a memory bitmap and returns its pixels, top row first. Every picture compared here
// comes from this function, so all share one format.
Image Draw(int width, int height, const std::function<void(HDC)>& paint) {
  Image image{width, height, {}};
  const win32::MemoryDc memory(CreateCompatibleDC(nullptr));
  BITMAPINFO info{};
  // The negative height puts the top row first in memory. At 32 bits a pixel the rows have no
  // padding, so the pixels can be copied as one block.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const win32::Bitmap bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const win32::Selection selected(memory.get(), bitmap.get());
  paint(memory.get());
  // GDI may batch its drawing; the bits must not be read directly before the batch is carried out.
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  image.pixels.assign(first,
                      first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The top byte carries no colour and may differ between drawing calls, which would make equal
  // pictures compare as unequal.
  for (auto& p : image.pixels) p &= 0x00FFFFFFu;
  return image;
}

Image Capture(HWND window) {
  // Repaints first, then allows time for the result to reach the screen, since the capture reads
  // the screen and not the window.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return CaptureAsShown(window);
}

// Copies the window's rectangle from the screen without a repaint, so anything lying over the
// window is in the picture too.
Image CaptureAsShown(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const win32::WindowDc screen(nullptr);
  const Image image = Draw(r.right - r.left, r.bottom - r.top, [&](HDC dc) {
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen.get(), r.left, r.top, SRCCOPY);
  });
  return image;
}

void SaveBitmap(const Image& image, const std::wstring& file_name) {
  BITMAPINFOHEADER header{
      sizeof(BITMAPINFOHEADER), image.width, -image.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  const auto image_size = static_cast<DWORD>(image.pixels.size() * sizeof(std::uint32_t));
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // The pixels follow the two headers, at byte 54. A picture of 2 by 2 has 16 bytes of pixels,
  // which makes a file of 70 bytes.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + image_size;
  if (FILE* out = _wfopen(file_name.c_str(), L"wb")) {
    std::fwrite(&file, sizeof(file), 1, out);
    std::fwrite(&header, sizeof(header), 1, out);
    std::fwrite(image.pixels.data(), image_size, 1, out);
    std::fclose(out);
  }
}

void Screenshot(HWND window, const std::wstring& name) {
  SaveBitmap(Capture(window), std::wstring(kShots) + L"\\" + name + L".bmp");
}

// A null device and a null mode bring back the display mode stored in the registry.
void RestoreDisplayMode() { ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr); }

// MulDiv rounds to the nearest integer: at one and a half times kDesignDpi, 33 becomes 50, where
// plain integer division would give 49.
int Scaled(int value, int dpi) { return MulDiv(value, dpi, kDesignDpi); }

// A control that is not found is left null, so callers must check the handles they use.
MainWindow FindMain(HWND window) {
  return {window, ChildByClass(window, kPictureClass), ChildByText(window, kStart),
          ChildByText(window, kExit), ChildByText(window, kChangeDestination)};
}

Image ExpectedBanner(int dpi) {
  const int width = Scaled(kBannerSize.cx, dpi);
  const int height = Scaled(kBannerSize.cy, dpi);
  return Draw(width, height, [&](HDC dc) {
    for (int row = 0; row < height; ++row) {
      // Blue falls from 255 in the top row towards black, by integer division. With a height of
      // 100, row 0 gets 255, row 50 gets 127 and row 99 gets 2.
      const win32::Brush brush(CreateSolidBrush(RGB(0, 0, ((height - row) * 255) / height)));
      const RECT line{0, row, width, row + 1};
      FillRect(dc, &line, brush.get());
    }
    const win32::Selection font(dc, UpdaterFont(Scaled(kBannerFontHeight, dpi)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    for (const BannerLine& line : kBannerLines) {
      TextOutW(dc, Scaled(line.origin.x, dpi), Scaled(line.origin.y, dpi), line.text,
               static_cast<int>(wcslen(line.text)));
    }
  });
}

// Makes one font for each height and keeps it for the whole run, so callers must not delete it. If
// creation fails the entry stays null, and the next call tries again.
HFONT UpdaterFont(int height) {
  static std::map<int, HFONT> fonts;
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

namespace {

// The span points into the loaded module and is valid only while that stays loaded.
std::optional<std::span<const std::uint8_t>> RcData(HMODULE module, const std::wstring& name) {
  HRSRC found = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  return std::span(data, SizeofResource(module, found));
}

// Unpacks a payload and accepts it only if decoding completes and both size and SHA-256 agree with
// the digest stored beside it. Otherwise the result is empty. The bytes are copied out, so the
// module may be unloaded afterwards.
std::string Decoded(HMODULE updater, const std::wstring& resource) {
  const auto payload = RcData(updater, resource);
  const auto digest = RcData(updater, resource + yp::kDigestSuffix);
  if (!payload || !digest) return {};
  const auto expected = yp::ParseDigest(*digest);
  auto state = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(payload->data(), payload->size());
  yp_test::VectorSink sink;
  yp::Prime(*state, source);
  state->sink = &sink;
  // The check of expected must come before the comparisons that dereference it.
  if (yp::DecodePayload(*state) != yp::DecodeResult::Complete || !expected ||
      expected->size != sink.bytes.size() || expected->sha256 != yp::Sha256Of(sink.bytes)) {
    return {};
  }
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

}  // namespace

std::string Original(const wchar_t* resource) {
  // Read once: a test may replace or remove the updater's copy later.
  static std::map<std::wstring, std::string> files;
  if (const auto known = files.find(resource); known != files.end()) return known->second;
  // Loaded as data, so none of the updater's code runs in the test process. A failed load is not
  // cached and is tried again on the next call.
  const win32::Library updater(
      LoadLibraryExW(kUpdater, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!updater) return {};
  return files[resource] = Decoded(updater.get(), resource);
}

void CleanUp(std::initializer_list<std::filesystem::path> trees) {
  DeleteRecord();
  for (const auto& tree : trees) {
    // With an error code, remove_all does not throw on file system errors, so one tree that cannot
    // be removed does not keep the others from being tried.
    std::error_code ignored;
    std::filesystem::remove_all(tree, ignored);
  }
}

// Tells a file that cannot be opened (nullopt) from an empty one (an empty string).
std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, std::string_view content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

HWND OpenFolderPicker(DWORD pid, HWND button) {
  Click(button);
  return WaitWindow(pid, kFolderPickerTitle);
}

void EnterFolder(HWND picker, const std::wstring& folder) {
  // Sent, not posted: the call returns only after the field has handled the text, so a click on OK
  // that follows finds it in place.
  SendMessageW(GetDlgItem(picker, kFolderNameField), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(folder.c_str()));
}

// True means only that the picker closed, not that the updater accepted the folder. If it never
// opens, or stays open until the wait runs out, the result is false.
bool ChooseFolderManually(DWORD pid, HWND button, const std::wstring& folder) {
  HWND picker = OpenFolderPicker(pid, button);
  if (!picker) return false;
  EnterFolder(picker, folder);
  Click(GetDlgItem(picker, IDOK));
  return WaitUntil([&] { return Gone(picker); });
}

}  // namespace e2e
