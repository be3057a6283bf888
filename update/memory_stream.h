// A growable in-memory stream: the chunks of decoded bytes a staged file hands to its writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/decoder.h"

namespace update {

// Throws win32::UserFacingError (out of memory while growing) when it cannot grow.
class MemoryStream final : public yp::ByteSink {
 public:
  // Makes room for `size` bytes in one go, so that appending up to it never moves the content.
  void Reserve(std::size_t size);
  void Append(const std::uint8_t* src, std::size_t n) override;

  std::span<const std::uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace update
