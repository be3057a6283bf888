// Operations on files as the update job needs them, for a program that runs with more rights
// than the owner of the folder it works in. A Folder is resolved once to its final path and held
// open, so that it cannot be renamed, removed or swapped for a link while it is worked in; every
// name is then taken in that final path, and nothing is created, written, renamed or removed
// through a link or outside the folder: each file is opened without following a reparse point,
// and its own final path must be the name asked for.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win32/handles.h"

namespace win32 {

// The error with which an operation refuses a name that turned out to lead elsewhere.
inline constexpr unsigned long kLeadsElsewhere = ERROR_CANT_ACCESS_FILE;

struct FreeSpace {
  std::uint64_t available = 0;  // bytes this program may still write
  std::uint32_t cluster = 0;    // bytes of the unit a file's size is rounded up to
};

class Folder {
 public:
  // The folder at `path` (a relative one resolves against the current folder; a link or mount
  // point on the way is followed here, once), or an empty Folder when no folder can be opened
  // there, with the system's code for GetLastError().
  static Folder Open(const std::wstring& path);

  Folder() = default;
  explicit operator bool() const { return static_cast<bool>(handle_); }

  // Its final path with a trailing separator, as the system gives it ("\\?\C:\Games\Q\").
  const std::wstring& Path() const { return path_; }

  // The FILE_ATTRIBUTE_* flags of what stands at `name` (of a link: the link's own), or nothing
  // when nothing does.
  std::optional<std::uint32_t> Attributes(const std::wstring& name) const;
  bool Exists(const std::wstring& name) const { return Attributes(name).has_value(); }

  // Whether the existing file `name` can be opened for writing with no sharing right now: no
  // other handle holds it and access is granted. Closed again at once, unchanged.
  bool CanOpenExclusively(const std::wstring& name) const;

  // Creates the file `name` for writing with no sharing and normal attributes; fails when
  // anything stands at that name. An empty File when that fails.
  File CreateNew(const std::wstring& name) const;
  // Opens the existing file `name` for reading, other readers allowed; or for writing, with no
  // sharing. An empty File when that fails.
  File OpenForReading(const std::wstring& name) const;
  File OpenForWriting(const std::wstring& name) const;

  // Renames the plain file `from` to `to`, replacing a file `to`. When `durable`, returns once
  // the rename is on the disk, and on a journalling volume (NTFS, ext4) every change to the
  // volume before it too, so that a run of renames need flush only at its last. False when it
  // fails.
  bool Move(const std::wstring& from, const std::wstring& to, bool durable = true) const;

  // Makes `copy` a second name (a hard link) of the file `existing`, or, when the volume will not
  // (FAT has none; Wine reports every refused link as denied access), a copy flushed to the
  // disk. Fails when anything stands at `copy`; a copy that fails part-way is removed again.
  bool KeepCopy(const std::wstring& existing, const std::wstring& copy) const;

  // Whether `a` and `b` are names of one and the same file. False also when either cannot be
  // opened.
  bool SameFile(const std::wstring& a, const std::wstring& b) const;

  // Removes the plain file `name`. False when it cannot, and (ERROR_ACCESS_DENIED) when what
  // stands there is a folder, a link or read-only: those are never removed.
  bool Remove(const std::wstring& name) const;

  // The free space of the volume that holds the folder, or nothing when it cannot be read or
  // the volume gives no sizes.
  std::optional<FreeSpace> Space() const;

 private:
  File Open(const std::wstring& name, unsigned long access, unsigned long share,
            unsigned long disposition, unsigned long flags) const;
  // Whether `file` is the file `name` of this folder itself, and no link.
  bool Holds(const File& file, const std::wstring& name) const;

  File handle_;
  std::wstring path_;
};

// Writes all of `bytes` to `file`. False, with the system's error code left for GetLastError(),
// when any of it does not get there (ERROR_DISK_FULL for a write the disk had no room for).
bool Write(const File& file, std::span<const std::uint8_t> bytes);

// Returns once everything written to `file` is on the disk. False when that fails.
bool Flush(const File& file);

// Reads up to `buffer.size()` bytes from `file`: how many it read (0 at the end), or nothing
// when reading fails.
std::optional<std::size_t> Read(const File& file, std::span<std::uint8_t> buffer);

// Moves `file`'s position back to its start. False when that fails.
bool Rewind(const File& file);

}  // namespace win32
