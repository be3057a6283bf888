// The update job's failures, each with its text (update/texts.h) and the system's code.
#pragma once

#include <string>

#include "win32/error.h"

namespace update {

// `path`s are as the messages show them: the game folder as it was given, and a name in it.
win32::UserFacingError CannotCreate(const std::wstring& path, unsigned long error);
win32::UserFacingError InTheWay(const std::wstring& path, unsigned long error);
// A write that failed: for a full disk, the text that says so.
win32::UserFacingError WriteFailed(const std::wstring& path, unsigned long error);
// Something of the job's in `folder` is held by another program beyond the wait.
win32::UserFacingError Busy(const std::wstring& folder, unsigned long error);
// `cause`, then that the targets already changed could not all be put back.
win32::UserFacingError CannotUndo(const win32::UserFacingError& cause, unsigned long error);

}  // namespace update
