#include "win32/file.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <vector>

#include "win32/path.h"

namespace win32 {
namespace {

constexpr std::size_t kMaxTransfer = 1 << 24;  // per ReadFile or WriteFile; a DWORD stays in range

// What a removal or rename refuses to touch: a folder may hold anything, a link leads out of the
// folder, and a read-only file is not one of ours.
constexpr DWORD kNeverMoved =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Every open of a name: the name itself, never what a link at it leads to; folders too.
constexpr DWORD kNameItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// "\\?\C:\x" as the native name "\??\C:\x", which a rename by handle takes on every version.
constexpr std::wstring_view kWin32Prefix = L"\\\\?\\";
constexpr std::wstring_view kNativePrefix = L"\\??\\";

std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::optional<DWORD> AttributesOf(const File& file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return info.dwFileAttributes;
}

}  // namespace

Folder Folder::Open(const std::wstring& path) {
  Folder folder;
  // No delete sharing: while it is held, the folder cannot be renamed or removed, and so not
  // swapped for a link to another. (A handle with attribute access alone would share all.)
  folder.handle_.reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.handle_) return folder;
  const auto attributes = AttributesOf(folder.handle_);
  const auto final_path = FinalPath(folder.handle_.get());
  if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || !final_path) {
    folder.handle_.reset();
    SetLastError(ERROR_DIRECTORY);
    return folder;
  }
  folder.path_ = WithSeparator(*final_path);
  return folder;
}

std::optional<std::uint32_t> Folder::Attributes(const std::wstring& name) const {
  const DWORD attributes = GetFileAttributesW((path_ + name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

bool Folder::Holds(const File& file, const std::wstring& name) const {
  const auto final_path = FinalPath(file.get());
  const auto attributes = AttributesOf(file);
  if (final_path && attributes && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      SamePath(*final_path, path_ + name)) {
    return true;
  }
  SetLastError(kLeadsElsewhere);
  return false;
}

File Folder::Open(const std::wstring& name, unsigned long access, unsigned long share,
                  unsigned long disposition, unsigned long flags) const {
  File file(CreateFileW((path_ + name).c_str(), access, share, nullptr, disposition,
                        flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file && !Holds(file, name)) file.reset();
  return file;
}

bool Folder::CanOpenExclusively(const std::wstring& name) const {
  return static_cast<bool>(Open(name, GENERIC_WRITE, 0, OPEN_EXISTING, 0));
}

File Folder::CreateNew(const std::wstring& name) const {
  File file(CreateFileW((path_ + name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file && !Holds(file, name)) {
    // Created where the name led, and it was no name of this folder: taken back.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof(disposition));
    file.reset();
    SetLastError(kLeadsElsewhere);
  }
  return file;
}

File Folder::OpenForReading(const std::wstring& name) const {
  return Open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

File Folder::OpenForWriting(const std::wstring& name) const {
  return Open(name, GENERIC_WRITE, 0, OPEN_EXISTING, 0);
}

bool Folder::Move(const std::wstring& from, const std::wstring& to, bool durable) const {
  // Write access to flush the rename to the disk, as MoveFileExW's write-through does.
  const File file =
      Open(from, DELETE | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
  if (!file) return false;
  const auto attributes = AttributesOf(file);
  if (!attributes || (*attributes & kNeverMoved) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::wstring target = std::wstring(kNativePrefix) + path_.substr(kWin32Prefix.size()) + to;
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(target.begin(), target.end(), rename->FileName);
  return SetFileInformationByHandle(file.get(), FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size())) &&
         (!durable || Flush(file));
}

bool Folder::KeepCopy(const std::wstring& existing, const std::wstring& copy) const {
  if (CreateHardLinkW((path_ + copy).c_str(), (path_ + existing).c_str(), nullptr)) return true;
  if (Exists(copy)) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  // Any refusal of the link: the copy, whose own failures tell what stands in the way.
  if (!CopyFileExW((path_ + existing).c_str(), (path_ + copy).c_str(), nullptr, nullptr, nullptr,
                   COPY_FILE_FAIL_IF_EXISTS)) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) Remove(copy);
    SetLastError(error);
    return false;
  }
  const File file = OpenForWriting(copy);
  if (file && Flush(file)) return true;
  const DWORD error = GetLastError();
  Remove(copy);
  SetLastError(error);
  return false;
}

bool Folder::SameFile(const std::wstring& a, const std::wstring& b) const {
  BY_HANDLE_FILE_INFORMATION info[2];
  const std::wstring* names[] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    // Attributes only: no holder's sharing stands in the way.
    const File file = Open(*names[i], FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, kNameItself);
    if (!file || !GetFileInformationByHandle(file.get(), &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool Folder::Remove(const std::wstring& name) const {
  // What is checked is what goes: the name is opened itself and deleted through that handle.
  const File file =
      Open(name, DELETE | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING, kNameItself);
  if (!file) return false;
  const auto attributes = AttributesOf(file);
  if (!attributes || (*attributes & kNeverMoved) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != FALSE;
}

std::optional<FreeSpace> Folder::Space() const {
  std::array<wchar_t, MAX_PATH> root{};
  if (!GetVolumePathNameW(path_.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return std::nullopt;
  }
  ULARGE_INTEGER available, total;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceExW(path_.c_str(), &available, &total, nullptr) ||
      !GetDiskFreeSpaceW(root.data(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &clusters)) {
    return std::nullopt;
  }
  // A volume of no size at all tells nothing (some file systems in user space say so).
  if (total.QuadPart == 0) return std::nullopt;
  return FreeSpace{available.QuadPart, sectors_per_cluster * bytes_per_sector};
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

bool Rewind(const File& file) {
  return SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace win32
