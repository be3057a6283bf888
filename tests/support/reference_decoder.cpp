/*
 * Rebuilds a file from its payload while a ring keeps the latest output for back references. Flag
 * bits, highest first, choose between a literal byte and a two-byte reference.
 */
#include "tests/support/reference_decoder.h"

#include "codec/format.h"

namespace yp_test {

std::uint32_t ReadU24(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16;
}

std::vector<std::uint8_t> ReferenceDecode(std::span<const std::uint8_t> payload) {
  auto at = [&](std::size_t i) -> std::uint8_t { return i < payload.size() ? payload[i] : 0; };
  const std::uint32_t size = at(2) | std::uint32_t{at(3)} << 8 | std::uint32_t{at(4)} << 16;
  std::vector<std::uint8_t> ring(yp::kRingSize, 0), out;
  std::size_t ring_pos = 0;
  std::size_t pos = yp::kHeaderSize;
  auto put = [&](std::uint8_t c) {
    out.push_back(c);
    ring[ring_pos] = c;
    ring_pos = (ring_pos + 1) % yp::kRingSize;
  };
  do {
    unsigned flags = at(pos++);
    for (std::size_t item = 0; item < yp::kItemsPerGroup; ++item, flags <<= 1) {
      if ((flags & 0x80) == 0) {
        put(at(pos++));
        continue;
      }
      const std::uint8_t b1 = at(pos), b2 = at(pos + 1);
      pos += 2;
      // With b1 0x21 and b2 0x01 the distance is 2 + 16 = 18, and the low nibble 1 selects the
      // length.
      const std::size_t distance = (b1 >> 4) | std::size_t{b2} << 4;
      std::size_t src = (ring_pos + yp::kRingSize - distance) % yp::kRingSize;
      // Each byte is stored before the next is read, so distance 1 repeats the last byte.
      for (std::size_t i = 0; i < yp::kLengthTable[b1 & 0x0F]; ++i) {
        put(ring[src]);
        src = (src + 1) % yp::kRingSize;
      }
    }
  } while (out.size() < size);
  // Groups are decoded whole, so up to a group's surplus is cut here.
  out.resize(size);
  return out;
}

}  // namespace yp_test
