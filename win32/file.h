// Operations on files by path, as the update job needs them. Paths are used as given: relative
// ones resolve against the current folder. Nothing here writes, renames or deletes through a
// link: new files are created only where nothing stands, and names are removed, never followed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win32/handles.h"

namespace win32 {

// The FILE_ATTRIBUTE_* flags of what stands at `path` (for a link: of the link itself), or
// nothing when it cannot be seen (absent, or its folder is).
std::optional<std::uint32_t> FileAttributes(const std::wstring& path);

// Whether the existing file `path` can be opened for writing with no sharing right now: no
// other handle holds it and access is granted. The file is closed again at once, unchanged.
bool CanOpenExclusively(const std::wstring& path);

// Creates the file `path` for writing with no sharing and normal attributes; fails when
// anything stands at that name. An empty File when that fails.
File CreateNew(const std::wstring& path);

// Opens the existing file `path` for reading, other readers allowed. An empty File when that
// fails.
File OpenForReading(const std::wstring& path);

// Writes all of `bytes` to `file`. False, with the system's error code left for GetLastError(),
// when any of it does not get there.
bool Write(const File& file, std::span<const std::uint8_t> bytes);

// Returns once everything written to `file` is on the disk. False when that fails.
bool Flush(const File& file);

// Reads up to `buffer.size()` bytes from `file`: how many it read (0 at the end), or nothing
// when reading fails.
std::optional<std::size_t> Read(const File& file, std::span<std::uint8_t> buffer);

// Renames `from` to `to`, replacing a file `to`, and returns once the rename is on the disk.
// False when it fails.
bool MoveReplacing(const std::wstring& from, const std::wstring& to);

// Gives the file `existing` the further name `copy`, as a hard link, or where the volume has
// none as a copy flushed to the disk. Fails when anything stands at `copy`.
bool KeepCopy(const std::wstring& existing, const std::wstring& copy);

// Whether `a` and `b` are names of one and the same file. False also when either cannot be
// seen.
bool SameFile(const std::wstring& a, const std::wstring& b);

// Removes the name `path` of a plain file. False when it cannot, and (ERROR_ACCESS_DENIED)
// when what stands there is a folder, a link or read-only: those are never removed. (Wine shows
// only a link to a folder as a link; it follows a link to a file here as everywhere.)
bool RemoveFile(const std::wstring& path);

struct FreeSpace {
  std::uint64_t available = 0;  // bytes this program may still write
  std::uint32_t cluster = 0;    // bytes of the unit a file's size is rounded up to
};

// The free space of the volume that holds `folder`, or nothing when it cannot be read.
std::optional<FreeSpace> FreeSpaceOf(const std::wstring& folder);

}  // namespace win32
