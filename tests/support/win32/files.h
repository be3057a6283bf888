// Files and folder trees for the tests and benchmarks that run under Wine: read, written, made,
// listed and removed through the file API.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32_test {

using Bytes = std::vector<std::uint8_t>;

// The whole of the file `path`, as text (std::string) or as Bytes; nothing when it cannot be read.
template <typename Content = std::string>
std::optional<Content> ReadWhole(const std::wstring& path);
extern template std::optional<std::string> ReadWhole(const std::wstring& path);
extern template std::optional<Bytes> ReadWhole(const std::wstring& path);
// Writes `content` as the whole of `path`, a new file (the folders missing on its way are made
// too). A test fails where it cannot be written.
void WriteWhole(const std::wstring& path, std::string_view content);

// Creates every entry: a path ending with "\" is a folder, any other a (zero-length) file; the
// missing parents are created too. A test fails where an entry cannot be made.
void MakeEntries(const std::vector<std::wstring>& entries);
// Removes the file or folder `path` and everything below it, whatever their attributes; a
// missing path is not an error.
void RemoveTree(const std::wstring& path);
// Removes everything inside the folder `path`, keeping the folder (a drive root, say).
void EmptyFolder(const std::wstring& path);
// The names in `folder` in the order the file system lists them, without "." and "..".
std::vector<std::wstring> ListingOrder(const std::wstring& folder);

// Creates in `parent` a folder that the file system lists before the entry `later` (made too: a
// folder when it ends with "\", else a file), and returns the folder's name. Listing order
// follows no rule that a test could count on, so names are tried until one falls before.
std::wstring MakeFolderListedBefore(const std::wstring& parent, const std::wstring& later);

}  // namespace win32_test
