// A folder tree for timing the drive pass, and the plain walk it is measured against. Kept apart
// from the benchmark's main so that a run with the real location dialog as the view can
// time the same tree the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace search_bench {

// Folders per level of the tree: kFanout[0] below the root, kFanout[1] below each of those,
// and so on; 25 x 25 x 33 = 20,625 leaves, 21,275 folders with the inner ones. Every folder
// holds kFilesPerFolder small files, none of them the marker, so a pass walks all of it.
inline constexpr std::size_t kFanout[] = {25, 25, 33};
inline constexpr std::size_t kFilesPerFolder = 2;

// Makes the tree below `root` (created too; must not exist) and returns its folder count,
// `root` excluded. Throws std::runtime_error when a folder or file cannot be made.
std::size_t MakeTree(const std::wstring& root);

// The walk the pass is held against: FindFirstFileW over folder + "\*.*", into every subfolder,
// nothing else. Returns the folders entered, `folder` included.
std::size_t BareWalk(const std::wstring& folder);

}  // namespace search_bench
