#include "ui/toolkit/application.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>

#include "ui/toolkit/message_dialog.h"
#include "ui/toolkit/texts.h"

namespace ui {
namespace {

// What the player does with the keyboard and the mouse, over the client area or the frame.
constexpr std::pair<UINT, UINT> kInputRanges[] = {
    {WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}};

bool IsInput(UINT message) {
  return std::any_of(std::begin(kInputRanges), std::end(kInputRanges), [&](const auto& range) {
    return message >= range.first && message <= range.second;
  });
}

std::wstring ModulePath() {
  std::array<wchar_t, MAX_PATH> path{};
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  return std::wstring(path.data(), n);
}

}  // namespace

std::wstring DefaultTitle(std::wstring_view module_path) {
  std::wstring_view name = module_path;
  if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
    name.remove_prefix(slash + 1);
  }
  name = name.substr(0, name.find(L'.'));
  std::wstring title(name);
  if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
  return title;
}

std::wstring ExceptionText(std::wstring_view message) {
  std::wstring text(message);
  if (!text.empty() && text.back() > L'.') text += L'.';
  return text;
}

std::wstring ExceptionMessage() {
  try {
    throw;
  } catch (const win32::UserFacingError& error) {
    return error.Message();
  } catch (const std::bad_alloc&) {
    return ui::text::kOutOfMemory;
  } catch (...) {
    return ui::text::kUnexpectedError;
  }
}

Application::Application() : title_(DefaultTitle(ModulePath())) {
  Form::RegisterClass();
  Label::RegisterClass();
  Picture::RegisterClass();
}

Application::~Application() = default;

void Application::Run() {
  if (Form* main = MainForm()) main->Show();
  while (!terminated_) HandleMessage();
}

void Application::HandleMessage() {
  MSG message;
  if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
    terminated_ = true;
    return;
  }
  Dispatch(message);
}

void Application::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      return;
    }
    Dispatch(message);
  }
}

void Application::HandleMessagesUntil(HANDLE done) {
  MSG message;
  for (;;) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        terminated_ = true;
      } else if (!IsInput(message.message)) {
        Dispatch(message);
      }
    }
    if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 1) {
      break;
    }
  }
  // What was typed or clicked in the last instant goes too.
  for (const auto& [first, last] : kInputRanges) {
    while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
    }
  }
}

void Application::Dispatch(MSG& message) {
  // The dialog manager gives the forms keyboard navigation: Tab through the buttons in
  // creation order, Enter and Space on the focused button.
  HWND active = GetActiveWindow();
  for (const auto& form : forms_) {
    if (form->Handle() == active && IsDialogMessageW(active, &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Application::ShowException(const win32::UserFacingError& error) const {
  ShowError(nullptr, error.Message());
}

void Application::ShowCurrentException(HWND owner) const noexcept {
  try {
    ShowError(owner, ExceptionMessage());
  } catch (...) {
    // The display failed in its turn (no memory left for its window, say): there is nothing
    // left to show it with, and the program goes on.
  }
}

void Application::ShowError(HWND owner, std::wstring_view message) const {
  if (!owner || !IsWindowVisible(owner)) owner = GetActiveWindow();
  ShowMessageDialog(owner, title_, MessageIcon::Error, ExceptionText(message),
                    {ui::text::kOkButton});
}

}  // namespace ui
