// yppack check: whether a folder holds the four files an updater carries, as a publisher gives
// them, before anything is built from it.
#pragma once

#include <string>
#include <vector>

namespace yppack {

struct FolderReport {
  std::vector<std::string> errors;    // each names a file and why it cannot be carried
  std::vector<std::string> warnings;  // each names a file of the folder that is not carried
};

// Looks at the four files of `dir` without reading them: each must be there under its exact name
// (one whose name differs only in case is named), be a regular file or a link to one, hold at
// least one byte and no more than a payload can. Every other entry of `dir` is warned about.
// Throws Failure when `dir` is no folder that can be listed.
FolderReport CheckPayloadFolder(const std::string& dir);

}  // namespace yppack
