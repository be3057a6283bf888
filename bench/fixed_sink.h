// A decoder sink that appends into memory that is already there, so that a benchmark times the
// decoder and not the growth of its output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codec/decoder.h"

namespace bench {

class FixedSink final : public yp::ByteSink {
 public:
  explicit FixedSink(std::size_t capacity) : bytes_(capacity) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    std::memcpy(bytes_.data() + used_, src, n);
    used_ += n;
  }
  std::span<std::uint8_t> InPlace() override { return std::span(bytes_).subspan(used_); }
  void Commit(std::size_t n) override { used_ += n; }
  void Clear() { used_ = 0; }
  std::size_t used() const { return used_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

}  // namespace bench
