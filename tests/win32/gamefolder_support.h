// What the game-folder tests share: the registry record put aside for the length of a test, and
// folder trees made and removed through the file API.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gamefolder_test {

// Moves the HKEY_CURRENT_USER key `path` (with everything below it) out of the way on
// construction and puts it back on destruction, removing whatever the test left there.
class SavedKey {
 public:
  explicit SavedKey(std::wstring path);
  ~SavedKey();
  SavedKey(const SavedKey&) = delete;
  SavedKey& operator=(const SavedKey&) = delete;

 private:
  std::wstring path_;
  std::wstring backup_;
  bool existed_ = false;
};

// Creates every entry: a path ending with "\" is a folder, any other a (zero-length) file; the
// missing parents are created too.
void MakeEntries(const std::vector<std::wstring>& entries);
// Removes the folder `path` and everything below it; a missing folder is not an error.
void RemoveTree(const std::wstring& path);
// Removes everything inside the folder `path`, keeping the folder (a drive root, say).
void EmptyFolder(const std::wstring& path);
// The names in `folder` in the order the file system lists them, without "." and "..".
std::vector<std::wstring> ListingOrder(const std::wstring& folder);

// Creates in `parent` a folder that the file system lists before the entry `later` (made too: a
// folder when it ends with "\", else a file), and returns the folder's name. Listing order
// follows no rule that a test could count on, so names are tried until one falls before.
std::wstring MakeFolderListedBefore(const std::wstring& parent, const std::wstring& later);

}  // namespace gamefolder_test
