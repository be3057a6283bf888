// The updater's one exception type. Everything that fails below the windows raises it with the
// Japanese text the user is shown; the application's default exception display shows it. The
// system's error code, when the failure came from a system call, travels with it: users are
// not shown it, but callers and tests can tell a sharing violation from denied access.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace win32 {

class UserFacingError : public std::exception {
 public:
  explicit UserFacingError(std::wstring message, unsigned long system_error = 0);

  const std::wstring& Message() const noexcept { return message_; }
  // The GetLastError() code of the failed call, or 0 when no system call failed.
  unsigned long SystemError() const noexcept { return system_error_; }
  // UTF-8 of Message(), for test output and logs of the build tools.
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::wstring message_;
  std::string utf8_;
  unsigned long system_error_;
};

// Replaces the first "%s" of `pattern` with `arg`.
std::wstring Format(std::wstring_view pattern, std::wstring_view arg);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace win32
