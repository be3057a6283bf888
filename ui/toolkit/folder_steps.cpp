/*
 * Splits a path from left to right: the root is taken off first, then each name is joined to the
 * path of the step before it.
 */
#include "ui/toolkit/folder_steps.h"

#include "win32/path.h"

namespace ui {
namespace {

// Length of the root at the front of `folder`, and the root as a listed step.
std::size_t SplitRoot(std::wstring_view folder, std::vector<FolderStep>& steps) {
  if (folder.size() >= 2 && folder[1] == L':') {
    const std::wstring root = std::wstring(folder.substr(0, 2)) + win32::kSeparator;
    steps.push_back({root, root});
    // Leaves any separator after the colon to the caller's loop, so "C:" and "C:\" both yield the
    // one step "C:\".
    return 2;
  }
  if (folder.size() >= 2 && win32::IsSeparator(folder[0]) && win32::IsSeparator(folder[1])) {
    std::size_t end = 2;
    for (int part = 0; part < 2; ++part) {  // server, then share
      while (end < folder.size() && !win32::IsSeparator(folder[end])) ++end;
      // Only the separator after the server is stepped over, so "\\server\share\x" stops at 14,
      // before the one after the share.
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
    while (at < folder.size() && win32::IsSeparator(folder[at])) ++at;
    const std::size_t end = folder.find_first_of(win32::kSeparators, at);
    // For the last name `end` is npos; the oversized count is cut to the rest of the string.
    const std::wstring_view name = folder.substr(at, end - at);
    if (!name.empty()) {
      steps.push_back({std::wstring(name), steps.empty()
                                               ? std::wstring(name)
                                               : win32::JoinPath(steps.back().path, name)});
    }
    at = end == std::wstring_view::npos ? folder.size() : end;
  }
  return steps;
}

}  // namespace ui
