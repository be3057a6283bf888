#include "update/errors.h"

#include <windows.h>

#include "update/texts.h"

namespace update {

win32::PlatformError CannotCreate(const std::wstring& path, unsigned long error) {
  return win32::PlatformError(win32::Format(text::kCannotCreateFile, path), error);
}

win32::PlatformError InTheWay(const std::wstring& path, unsigned long error) {
  return win32::PlatformError(win32::Format(text::kInTheWay, path), error);
}

win32::PlatformError WriteFailed(const std::wstring& path, unsigned long error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return win32::PlatformError(win32::Format(text::kDiskFull, path), error);
  }
  return win32::PlatformError(text::kStreamWriteError, error);
}

win32::PlatformError Busy(const std::wstring& folder, unsigned long error) {
  return win32::PlatformError(win32::Format(text::kFolderBusy, folder), error);
}

win32::PlatformError CannotUndo(const win32::PlatformError& cause, unsigned long error) {
  return win32::PlatformError(cause.Message() + L"。" + text::kCannotUndo, error);
}

}  // namespace update
