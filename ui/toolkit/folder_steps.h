// Folder paths as the folder picker lists them: from the root down to the folder itself.
// Plain string work on Windows paths, no file system access.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct FolderStep {
  std::wstring name;  // as listed: "C:\" or "\\server\share" for the root, else the folder's name
  std::wstring path;  // the step's own path, without trailing separator except a drive root
};

// The folders from the root of `folder` down to `folder`, one step each. Accepts a drive root
// ("C:", "C:\"), a share root ("\\server\share") or nothing (a relative path begins with its
// first name); empty names between separators and a trailing separator are passed over.
std::vector<FolderStep> StepsFromRoot(std::wstring_view folder);

}  // namespace ui
