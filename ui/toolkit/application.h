// The application object: owns the forms for the whole run, runs the message loop and shows
// the exceptions that leave an event handler.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/toolkit/form.h"
#include "win32/error.h"

namespace ui {

// The application's title when none is set: the executable's file name without its folder, cut
// at the first ".", every character after the first lower-cased.
std::wstring DefaultTitle(std::wstring_view module_path);

// The text of the exception display: the message, with "." appended when its last character
// sorts above ".".
std::wstring ExceptionText(std::wstring_view message);

// The message the exception display shows for the exception being handled (call it in a catch
// block): a user-facing error's own, ui::text::kOutOfMemory for a failed allocation, and
// ui::text::kUnexpectedError for anything else.
std::wstring ExceptionMessage();

class Application {
 public:
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // Makes a form of type T (constructed as T(*this, args...)) and runs its OnCreate. The
  // first form made is the main form: closing it ends the message loop.
  template <typename T, typename... Args>
  T& CreateForm(Args&&... args) {
    auto form = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& made = *form;
    forms_.push_back(std::move(form));
    Guard([&] { static_cast<Form&>(made).OnCreate(); });
    return made;
  }

  Form* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Shows the main form and handles messages until it closes.
  void Run();
  // Handles every pending message, then returns.
  void ProcessMessages();
  // Waits for one message and handles it.
  void HandleMessage();
  // Handles messages until `done` is signalled. The player's keys and clicks meanwhile, and any
  // still queued when it is, are dropped.
  void HandleMessagesUntil(HANDLE done);
  bool Terminated() const { return terminated_; }
  void Terminate() { terminated_ = true; }

  const std::wstring& Title() const { return title_; }

  // The default exception display: an error box captioned with the title; the program goes on.
  void ShowException(const win32::UserFacingError& error) const;
  // The same for the exception being handled (call it in a catch block): a user-facing error shows
  // its message, any other exception a text of the window layer (ExceptionMessage). The box is
  // owned by `owner` when it is shown, else by the active window. It throws nothing, so that it
  // can end every window procedure's catch.
  void ShowCurrentException(HWND owner = nullptr) const noexcept;

  // Runs `handler`, showing any exception that leaves it.
  template <typename F>
  void Guard(F&& handler) const {
    try {
      handler();
    } catch (...) {
      ShowCurrentException();
    }
  }

 private:
  void Dispatch(MSG& message);
  void ShowError(HWND owner, std::wstring_view message) const;

  std::vector<std::unique_ptr<Form>> forms_;
  std::wstring title_;
  bool terminated_ = false;
};

}  // namespace ui
