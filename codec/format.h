// The YP payload format's fixed figures; docs/yp-format.md describes the format in full.
//
// A payload is an 8-byte header ("YP", the decoded size and the stream length, both 24-bit
// little-endian) followed by groups of one flag byte and eight items, flag bits read from the
// most significant down: 0 for a literal byte, 1 for a two-byte copy whose first byte holds
// the length code in its low nibble and the distance's low four bits in its high nibble, the
// second byte the distance's high eight bits. Copies come out of a 16 KiB history ring that
// starts zero-filled; a distance of 0 reaches back the whole ring.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace yp {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::array<std::uint8_t, 2> kSignature = {'Y', 'P'};
inline constexpr std::uint32_t kMaxDecodedSize = 0xFFFFFF;   // 24-bit size field
inline constexpr std::uint32_t kMaxStreamLength = 0xFFFFFF;  // 24-bit stream-length field
inline constexpr std::size_t kRingSize = 16384;
inline constexpr std::size_t kMaxReach = 4095;  // farthest non-zero distance
inline constexpr std::size_t kItemsPerGroup = 8;
inline constexpr std::size_t kMaxCopyLength = 128;
inline constexpr std::array<std::uint8_t, 16> kLengthTable = {3,  4,  5,  6,  7,  8,  9,  10,
                                                              11, 12, 14, 16, 24, 32, 64, 128};

// The two fields of a header that follow the signature.
struct Header {
  std::uint32_t decoded_size = 0;   // bytes of the file
  std::uint32_t stream_length = 0;  // bytes of the stream that follows the header
  bool operator==(const Header&) const = default;
};

// The fields of the header in the first kHeaderSize bytes of a payload, whatever its signature
// holds: the updater never checks the signature or the stream length, so a reader that must
// (yppack) compares them itself.
constexpr Header ReadHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  const auto field = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16;
  };
  return {field(2), field(5)};
}

// Writes the signature and both fields into the first kHeaderSize bytes of a payload. Both fields
// must be at most kMaxDecodedSize and kMaxStreamLength: only their low 24 bits are written.
constexpr void WriteHeader(const Header& header, std::span<std::uint8_t, kHeaderSize> bytes) {
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 3; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bytes[0] = kSignature[0];
  bytes[1] = kSignature[1];
  put(2, header.decoded_size);
  put(5, header.stream_length);
}

}  // namespace yp
