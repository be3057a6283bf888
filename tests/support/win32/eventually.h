// Waiting for windows worked from another thread, as a person waits.
#pragma once

#include <functional>

namespace win32_test {

// Polls until `ready` holds; false when a person would long have given up (10 seconds).
bool Eventually(const std::function<bool()>& ready);

}  // namespace win32_test
