// Windows paths as plain strings: separators and joining, no file system access. Portable, so
// that it is tested natively.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The separator this program writes; the system accepts the slash as well.
inline constexpr wchar_t kSeparator = L'\\';
inline constexpr wchar_t kSeparators[] = L"\\/";

constexpr bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// `folder` with a separator at its end: kSeparator is added unless it ends with either kind
// already. "" stays "", so that a name joined to it stays relative.
inline std::wstring WithSeparator(std::wstring_view folder) {
  std::wstring path(folder);
  if (!path.empty() && !IsSeparator(path.back())) path += kSeparator;
  return path;
}

// `name` inside `folder`, with a separator put between them only where `folder` ends with none:
// "C:\g" and "x" give "C:\g\x", "C:\" and "x" give "C:\x", "" and "x" give "x".
inline std::wstring JoinPath(std::wstring_view folder, std::wstring_view name) {
  return WithSeparator(folder) += name;
}

}  // namespace win32
