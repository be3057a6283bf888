#include "tests/support/win32/eventually.h"

#include <windows.h>

#include <chrono>

namespace win32_test {

bool Eventually(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(10);
  }
  return true;
}

}  // namespace win32_test
