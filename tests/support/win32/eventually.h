// Waiting for windows worked from another thread or another process, as a person waits.
#pragma once

#include <chrono>
#include <functional>

namespace win32_test {

// A full search of the prefix's C: takes a while under Wine.
inline constexpr auto kTimeout = std::chrono::seconds(120);
// What a window may lag behind the state it shows.
inline constexpr auto kMoment = std::chrono::milliseconds(1000);

// Polls until `ready` holds; false once `timeout` has passed without it.
bool Eventually(const std::function<bool()>& ready, std::chrono::milliseconds timeout = kTimeout);

}  // namespace win32_test
