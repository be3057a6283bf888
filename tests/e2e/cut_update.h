// What cut_update and the drivers that start it agree on.
#pragma once

#include <windows.h>

namespace cut_update {

// "<step> <file>": update::Step as a number and the file's index in the payload list.
inline constexpr wchar_t kCutAtVariable[] = L"QM_UPDATE_CUT_AT";
inline constexpr DWORD kCutExitCode = 0xC07;
// Exit codes when it was not cut: the job ran to its end, or raised an error.
inline constexpr DWORD kRanThrough = 0;
inline constexpr DWORD kFailed = 1;

}  // namespace cut_update
