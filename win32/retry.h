// Waiting out a brief hold on a file. Virus scanners and search indexers open a freshly written
// file for a moment, often without sharing; an operation refused meanwhile succeeds a little
// later.
#pragma once

#include <windows.h>

namespace win32 {

// The back-off of one operation: waits a little longer each time, for about three seconds in
// all.
class HoldWait {
 public:
  HoldWait();
  // After a failure with `error`: sleeps and returns true when it is what a create, open,
  // rename or delete meets while another handle holds the file (a sharing violation, a locked
  // range, or denied access, which a rename onto a held file gives) and time is left; false to
  // give up.
  bool Again(DWORD error);

 private:
  ULONGLONG start_;
  DWORD delay_ms_;
};

// Calls `attempt` (which returns something that converts to false on failure, with the
// system's error code set) until it succeeds, fails for another cause, or the wait runs out.
// Returns the last result, with GetLastError() the last failure's code.
template <typename Attempt>
auto RetryWhileHeld(Attempt attempt) {
  HoldWait wait;
  for (;;) {
    auto result = attempt();
    if (result) return result;
    const DWORD error = GetLastError();
    if (!wait.Again(error)) {
      SetLastError(error);
      return result;
    }
  }
}

}  // namespace win32
