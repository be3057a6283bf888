/*
 * Splits a folder path into steps from the root down, each with its name and full path.
 * "C:\Games\Foo" gives "C:\", then "Games" at "C:\Games", then "Foo" at "C:\Games\Foo".
 */
#include "ui/toolkit/directory_path.h"

namespace ui {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the root at the front of `folder`, and the root as a listed step.
std::size_t SplitRoot(std::wstring_view folder, std::vector<FolderStep>& steps) {
  if (folder.size() >= 2 && folder[1] == L':') {
    const std::wstring drive(folder.substr(0, 2));
    steps.push_back({drive + L'\\', drive + L'\\'});
    return 2;
  }
  if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {  // server, then share
      while (end < folder.size() && !IsSeparator(folder[end])) ++end;
      // Only the separator after the server is stepped over, so "\\srv\share\a" has the root
      // "\\srv\share" and returns 11.
      if (part == 0 && end < folder.size()) ++end;
    }
    const std::wstring share(folder.substr(0, end));
    steps.push_back({share, share});
    return end;
  }
  return 0;
}

}  // namespace

std::vector<FolderStep> StepsFromRoot(std::wstring_view folder) {
  std::vector<FolderStep> steps;
  std::size_t at = SplitRoot(folder, steps);
  while (at < folder.size()) {
    while (at < folder.size() && IsSeparator(folder[at])) ++at;
    const std::size_t end = folder.find_first_of(L"\\/", at);
    const std::wstring_view name = folder.substr(at, end - at);
    // Empty after a trailing separator, which therefore adds no step.
    if (!name.empty()) {
      steps.push_back({std::wstring(name),
                       steps.empty() ? std::wstring(name) : ChildPath(steps.back().path, name)});
    }
    at = end == std::wstring_view::npos ? folder.size() : end;
  }
  return steps;
}

std::wstring ChildPath(std::wstring_view folder, std::wstring_view name) {
  std::wstring path(folder);
  // A drive step already ends in a separator, so "C:\" and "Games" join without a second one.
  if (!path.empty() && !IsSeparator(path.back())) path += L'\\';
  return path += name;
}

}  // namespace ui
