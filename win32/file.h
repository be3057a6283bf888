// Whole-file operations on paths, as the update job needs them. Paths are used as given:
// relative ones resolve against the current folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win32/handles.h"

namespace win32 {

// The FILE_ATTRIBUTE_* flags of what stands at `path`, or nothing when it cannot be seen
// (absent, or its folder is).
std::optional<std::uint32_t> FileAttributes(const std::wstring& path);

// Whether the existing file `path` can be opened for writing with no sharing right now: no
// other handle holds it and access is granted. The file is closed again at once, unchanged.
bool CanOpenExclusively(const std::wstring& path);

// Creates `path` for writing with no sharing, or truncates it when it exists. An empty File when
// that fails.
File CreateForWriting(const std::wstring& path);

// Writes all of `bytes` to `file` and flushes them to the disk. False, with the system's error
// code left for GetLastError(), when any of it does not get there.
bool WriteAll(const File& file, std::span<const std::uint8_t> bytes);

// Renames `from` to `to`, replacing a file `to`, and returns once the rename is on the disk.
// False when it fails.
bool MoveReplacing(const std::wstring& from, const std::wstring& to);

// False when the file cannot be deleted or is not there.
bool RemoveFile(const std::wstring& path);

}  // namespace win32
