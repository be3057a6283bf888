#include "gamefolder/manual.h"

#include <windows.h>

#include "gamefolder/marker.h"
#include "gamefolder/setting.h"
#include "win32/path.h"

namespace gamefolder {

namespace {

// "C:\x" and "\\server\share" name a folder on their own; "x", "\x" (on the current drive) and
// "C:x" (in drive C's current folder) depend on where the process stands.
bool IsAbsolute(const std::wstring& path) {
  if (path.size() >= 2 && win32::IsSeparator(path[0]) && win32::IsSeparator(path[1])) return true;
  return path.size() >= 3 && path[1] == L':' && win32::IsSeparator(path[2]);
}

// The absolute form of a relative name, or "" when the platform cannot form one.
std::wstring Absolute(const std::wstring& relative) {
  const DWORD needed = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(relative.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return {};
  full.resize(length);
  return full;
}

}  // namespace

std::optional<std::wstring> AcceptManualChoice(const std::wstring& chosen) {
  const std::wstring folder = IsAbsolute(chosen) ? chosen : Absolute(chosen);
  if (folder.empty() || !HoldsMarkerFile(folder)) return std::nullopt;
  return WriteGameFolder(folder);
}

}  // namespace gamefolder
