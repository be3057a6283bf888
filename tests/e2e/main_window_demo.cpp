// The demo of `make run` without a display: works the updater that tools/run.sh has started as
// a player would (waits for the main window, presses "アップデート開始", confirms the completion
// message) and takes a picture of each step. Exit code 0 when the update completed.
//   demo.exe SHOTS_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/win32/updater.h"

namespace {

using namespace win32_test;

constexpr auto kStartTimeout = std::chrono::seconds(30);

void Say(const std::string& line) {
  std::fputs(("demo: " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    Say("usage: demo.exe SHOTS_FOLDER");
    return 2;
  }
  const std::wstring shots = argv[1];
  const auto shot = [&](HWND window, const wchar_t* name) {
    const std::wstring file = shots + L"\\" + name + L".bmp";
    SaveBitmap(Capture(window), file);
  };

  HWND main = nullptr;
  if (!Eventually(
          [&] {
            main = FindWindowW(nullptr, kMainCaption);
            return main && IsWindowVisible(main);
          },
          kStartTimeout)) {
    Say("the main window did not open");
    return 1;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  Say("main window open: " + Utf8(kMainCaption));
  shot(main, L"demo-1-main-window");

  Say("pressing " + Utf8(kStart));
  Click(ChildByText(main, kStart));
  HWND box = WaitMessageBox(pid);
  if (!box) {
    Say("no message after the update");
    return 1;
  }
  const MessageBoxView message = ReadMessageBox(box);
  std::wstring text;
  for (const std::wstring& t : message.texts) text += t;
  Say("message \"" + Utf8(text) + "\" titled \"" + Utf8(message.title) + "\"");
  shot(box, L"demo-2-completion-message");
  const bool completed = message.title == kInformationTitle && text == kUpdateComplete;
  if (!message.buttons.empty()) Click(message.buttons.front());
  // A failed update leaves the window open: close it, as the player would.
  if (!completed) {
    Eventually([&] { return Gone(box); });
    CloseBox(main);
  }
  Eventually([&] { return !IsWindow(main) || !IsWindowVisible(main); });
  Say(completed ? "update completed; the updater closed" : "the update failed");
  return completed ? 0 : 1;
}
