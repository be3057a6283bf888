#include "win32/file.h"

#include <windows.h>

#include <algorithm>


namespace win32 {
namespace {

constexpr std::size_t kMaxWrite = 1 << 24;  // per WriteFile call; a DWORD count stays in range

}  // namespace

std::optional<std::uint32_t> FileAttributes(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool CanOpenExclusively(const std::wstring& path) {
  const File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

File CreateForWriting(const std::wstring& path) {
  return File(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(const File& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxWrite));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) return false;
    if (written != chunk) {
      // A short write without a failure: the disk is full.
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes = bytes.subspan(chunk);
  }
  return FlushFileBuffers(file.get()) != FALSE;
}

bool MoveReplacing(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool RemoveFile(const std::wstring& path) { return DeleteFileW(path.c_str()); }

}  // namespace win32
