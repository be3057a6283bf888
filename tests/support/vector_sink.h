// A byte sink that keeps what the decoder appends, and the size of every append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/decoder.h"

namespace yp_test {

class VectorSink final : public yp::ByteSink {
 public:
  void Append(const std::uint8_t* src, std::size_t n) override {
    bytes.insert(bytes.end(), src, src + n);
    appends.push_back(n);
  }

  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> appends;
};

}  // namespace yp_test
