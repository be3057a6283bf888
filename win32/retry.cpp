/*
 * Decides after a failed file operation whether to sleep and retry, within a fixed time budget.
 */
#include "win32/retry.h"

#include <algorithm>

namespace win32 {
namespace {

constexpr DWORD kFirstDelayMs = 10;
constexpr DWORD kLongestDelayMs = 250;
constexpr ULONGLONG kPatienceMs = 3000;

bool IsBriefHold(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

}  // namespace

HoldWait::HoldWait() : start_(GetTickCount64()), delay_ms_(kFirstDelayMs) {}

bool HoldWait::Again(DWORD error) {
  if (!IsBriefHold(error)) return false;
  const ULONGLONG waited = GetTickCount64() - start_;
  if (waited >= kPatienceMs) return false;
  // Cut to the time left: 100 ms, not 250, once 2900 have passed.
  Sleep(static_cast<DWORD>(std::min<ULONGLONG>(delay_ms_, kPatienceMs - waited)));
  // The delays run 10, 20, 40, 80, 160, then stay at 250.
  delay_ms_ = std::min(delay_ms_ * 2, kLongestDelayMs);
  return true;
}

}  // namespace win32
