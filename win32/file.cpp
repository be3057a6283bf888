#include "win32/file.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace win32 {
namespace {

constexpr std::size_t kMaxTransfer = 1 << 24;  // per ReadFile or WriteFile; a DWORD stays in range

// What a removal refuses to touch: a folder may hold anything, a link leads out of the folder,
// and a read-only file is not one of ours.
constexpr DWORD kNeverRemoved =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;

// The errors with which a volume says it keeps no second names for a file (FAT, some network
// shares).
bool NoHardLinks(DWORD error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_TOO_MANY_LINKS;
}

}  // namespace

std::optional<std::uint32_t> FileAttributes(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool CanOpenExclusively(const std::wstring& path) {
  const File file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return static_cast<bool>(file);
}

File CreateNew(const std::wstring& path) {
  return File(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
}

File OpenForReading(const std::wstring& path) {
  return File(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool Write(const File& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) return false;
    if (written != chunk) {
      // A short write without a failure: the disk is full.
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes = bytes.subspan(chunk);
  }
  return true;
}

bool Flush(const File& file) { return FlushFileBuffers(file.get()) != FALSE; }

std::optional<std::size_t> Read(const File& file, std::span<std::uint8_t> buffer) {
  DWORD read = 0;
  const auto wanted = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
  if (!ReadFile(file.get(), buffer.data(), wanted, &read, nullptr)) return std::nullopt;
  return read;
}

bool MoveReplacing(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool KeepCopy(const std::wstring& existing, const std::wstring& copy) {
  if (CreateHardLinkW(copy.c_str(), existing.c_str(), nullptr)) return true;
  if (!NoHardLinks(GetLastError())) return false;
  if (!CopyFileExW(existing.c_str(), copy.c_str(), nullptr, nullptr, nullptr,
                   COPY_FILE_FAIL_IF_EXISTS)) {
    return false;
  }
  const File file(CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return file && Flush(file);
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::wstring* paths[] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    // Attributes only: no holder's sharing stands in the way.
    const File file(
        CreateFileW(paths[i]->c_str(), FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file || !GetFileInformationByHandle(file.get(), &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool RemoveFile(const std::wstring& path) {
  // The name is opened itself, not what a link leads to, and deleted through that handle: what
  // is checked is what goes.
  const File file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return false;
  if ((info.dwFileAttributes & kNeverRemoved) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != FALSE;
}

std::optional<FreeSpace> FreeSpaceOf(const std::wstring& folder) {
  std::array<wchar_t, MAX_PATH> root{};
  if (!GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return std::nullopt;
  }
  ULARGE_INTEGER available;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) ||
      !GetDiskFreeSpaceW(root.data(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &clusters)) {
    return std::nullopt;
  }
  return FreeSpace{available.QuadPart, sectors_per_cluster * bytes_per_sector};
}

}  // namespace win32
