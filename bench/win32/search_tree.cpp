/*
 * Builds the benchmark tree depth first and walks it with the bare Windows calls. Both count
 * folders, but MakeTree leaves out the root and BareWalk includes it, so a full walk returns one
 * more than was made.
 */
#include "bench/win32/search_tree.h"

#include <windows.h>

#include <stdexcept>

#include "win32/handles.h"

namespace search_bench {

namespace {

void MakeFolder(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) {
    throw std::runtime_error("cannot create a folder of the tree");
  }
}

void MakeFile(const std::wstring& path) {
  const win32::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot create a file of the tree");
}

// Returns the folders made below this one. A leaf gives 0, its parent 33, the next level 25 * 34 =
// 850, and the root 25 * 851 = 21,275.
std::size_t MakeLevel(const std::wstring& folder, std::size_t level) {
  for (std::size_t i = 0; i < kFilesPerFolder; ++i) {
    MakeFile(folder + L"\\data" + std::to_wstring(i) + L".bin");
  }
  if (level == std::size(kFanout)) return 0;
  std::size_t made = 0;
  for (std::size_t i = 0; i < kFanout[level]; ++i) {
    const std::wstring child = folder + L"\\dir" + std::to_wstring(i);
    MakeFolder(child);
    made += 1 + MakeLevel(child, level + 1);
  }
  return made;
}

}  // namespace

std::size_t MakeTree(const std::wstring& root) {
  MakeFolder(root);
  return MakeLevel(root, 0);
}

std::size_t BareWalk(const std::wstring& folder) {
  std::size_t entered = 1;
  WIN32_FIND_DATAW entry;
  const win32::Find listing(FindFirstFileW((folder + L"\\*.*").c_str(), &entry));
  if (!listing) return entered;
  do {
    const wchar_t* name = entry.cFileName;
    // Following "." or ".." would recurse without end; continue still goes on to FindNextFileW.
    if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      entered += BareWalk(folder + L'\\' + name);
    }
  } while (FindNextFileW(listing.get(), &entry));
  return entered;
}

}  // namespace search_bench
