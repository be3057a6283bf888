/*
 * Carries an error's text in two forms, converting the wide message to UTF-8 once, at
 * construction, so that what() only hands out a stored pointer.
 */
#include "win32/error.h"

#include <windows.h>

namespace win32 {

// message_ is declared before utf8_ and so is initialised first; utf8_ must read the member, as
// the parameter has been moved from.
UserFacingError::UserFacingError(std::wstring message, unsigned long system_error)
    : message_(std::move(message)), utf8_(WideToUtf8(message_)), system_error_(system_error) {}

std::wstring Format(std::wstring_view pattern, std::wstring_view arg) {
  std::wstring out(pattern);
  // A pattern without "%s" comes back unchanged, and a "%s" inside arg stays as text.
  if (const auto at = out.find(L"%s"); at != std::wstring::npos) out.replace(at, 2, arg);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  // The first call only measures: given an explicit length, it counts no terminator, so L"é"
  // yields 2.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

}  // namespace win32
