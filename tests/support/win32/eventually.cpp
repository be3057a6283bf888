/*
 * Checks a condition, then again every 5 ms until a steady-clock deadline, so even a zero timeout
 * tests it once.
 */
#include "tests/support/win32/eventually.h"

#include <thread>

namespace win32_test {

bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace win32_test
