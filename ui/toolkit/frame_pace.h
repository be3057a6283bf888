// Work that reports far more often than a person can see, paced to the display: Due() answers
// true at most once a frame, and always the first time.
#pragma once

#include <chrono>

namespace ui {

class FramePace {
 public:
  // A frame of a 60 Hz display.
  static constexpr std::chrono::milliseconds kFrame{16};

  // The next Due() answers true.
  void Restart() { next_ = {}; }

  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return false;
    next_ = now + kFrame;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point next_{};
};

}  // namespace ui
