/*
 * Builds, reads, lists and deletes file trees with Win32 calls, for tests that need exact control
 * over what is on disk. Writing and creating entries both make the missing parents first, and
 * removal walks the tree by calling itself through the emptying of each folder. The search for a
 * folder that lists early combines all of these: create, list, compare, remove and try again.
 */
#include "tests/support/win32/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "win32/handles.h"

namespace win32_test {
namespace {

// The folder must not be empty, since its last character is read; a drive root such as "C:\" keeps
// its single separator.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder + (folder.back() == L'\\' ? L"" : L"\\") + name;
}

// Creates the missing folders on the way to `entry`, which starts with a drive ("C:\\").
void MakeParents(const std::wstring& entry) {
  // The search starts after the drive's "C:\". For "C:\a\b.txt" it creates "C:\a"; for "C:\a\b\"
  // the final separator makes it create "C:\a\b" as well.
  for (std::size_t at = entry.find(L'\\', 3); at != std::wstring::npos;
       at = entry.find(L'\\', at + 1)) {
    // The result is ignored because a folder that already exists also makes the call fail.
    CreateDirectoryW(entry.substr(0, at).c_str(), nullptr);
  }
}

}  // namespace

template <typename Content>
std::optional<Content> ReadWhole(const std::wstring& path) {
  const win32::File file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  Content content(GetFileSize(file.get(), nullptr), 0);
  DWORD read = 0;
  // A zero-length file skips the read and comes back as empty content, which differs from the
  // nullopt of an unreadable one.
  if (!content.empty() &&
      !ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr)) {
    return std::nullopt;
  }
  return content;
}
// The template's body is visible only here, so these two instantiations are the ones other sources
// can link to.
template std::optional<std::string> ReadWhole(const std::wstring& path);
template std::optional<Bytes> ReadWhole(const std::wstring& path);

void WriteWhole(const std::wstring& path, std::string_view content) {
  MakeParents(path);
  // A new file, not one truncated: the FAT volume of the tests (fusefat) does not truncate.
  DeleteFileW(path.c_str());
  const win32::File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file) << "cannot create test file";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
}

void MakeEntries(const std::vector<std::wstring>& entries) {
  for (const std::wstring& entry : entries) {
    MakeParents(entry);
    if (entry.back() == L'\\') {
      // MakeParents has already created the folder through its trailing separator, so only its
      // presence is checked.
      ASSERT_NE(GetFileAttributesW(entry.c_str()), INVALID_FILE_ATTRIBUTES) << "folder " << entry;
      continue;
    }
    const win32::File file(CreateFileW(entry.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << "file " << entry;
  }
}

void EmptyFolder(const std::wstring& path) {
  // The names are collected in full before the first removal, so deleting does not disturb a
  // running enumeration.
  for (const std::wstring& name : ListingOrder(path)) RemoveTree(Join(path, name));
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only attribute would block the deletion. The old attributes were read beforehand and
  // still tell folder from file.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    DeleteFileW(path.c_str());
    return;
  }
  EmptyFolder(path);
  RemoveDirectoryW(path.c_str());
}

std::vector<std::wstring> ListingOrder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = Join(folder, L"*");
  const win32::Find listing(FindFirstFileW(pattern.c_str(), &entry));
  if (!listing) return names;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(listing.get(), &entry));
  return names;
}

std::wstring MakeFolderListedBefore(const std::wstring& parent, const std::wstring& later) {
  const std::wstring later_path = Join(parent, later);
  // Listed names carry no trailing separator, so it is dropped for the comparison.
  const std::wstring later_name = later.back() == L'\\' ? later.substr(0, later.size() - 1) : later;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::wstring name = L"f" + std::to_wstring(attempt);
    const std::wstring path = Join(parent, name) + L"\\";
    // The later entry is made afresh in each round, so that both creation orders really occur and
    // CREATE_NEW finds no file left over.
    RemoveTree(later_path);
    // Both creation orders are tried, for file systems that list in the order of creation.
    if (attempt % 2 == 0) {
      MakeEntries({path, later_path});
    } else {
      MakeEntries({later_path, path});
    }
    const auto names = ListingOrder(parent);
    const auto folder_at = std::find(names.begin(), names.end(), name);
    const auto later_at = std::find(names.begin(), names.end(), later_name);
    if (folder_at < later_at) return name;
    RemoveTree(Join(parent, name));
  }
  ADD_FAILURE() << "no folder name lists before " << later_path;
  return {};
}

}  // namespace win32_test
