/*
 * Builds the errors shown to the user when file work fails, pairing a text, mostly formatted with
 * the path concerned, with the system error code. The functions return the error and leave
 * throwing to the caller.
 */
#include "update/errors.h"

#include <windows.h>

#include "update/texts.h"

namespace update {

win32::UserFacingError CannotCreate(const std::wstring& path, unsigned long error) {
  return win32::UserFacingError(win32::Format(text::kCannotCreateFile, path), error);
}

win32::UserFacingError InTheWay(const std::wstring& path, unsigned long error) {
  return win32::UserFacingError(win32::Format(text::kInTheWay, path), error);
}

win32::UserFacingError WriteFailed(const std::wstring& path, unsigned long error) {
  // Either code means a full disk and names the path; other failures get a general text without
  // it.
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return win32::UserFacingError(win32::Format(text::kDiskFull, path), error);
  }
  return win32::UserFacingError(text::kStreamWriteError, error);
}

win32::UserFacingError Busy(const std::wstring& folder, unsigned long error) {
  return win32::UserFacingError(win32::Format(text::kFolderBusy, folder), error);
}

win32::UserFacingError CannotUndo(const win32::UserFacingError& cause, unsigned long error) {
  // Carries the code passed in `error`, not the one held by `cause`.
  return win32::UserFacingError(cause.Message() + L"。" + text::kCannotUndo, error);
}

}  // namespace update
