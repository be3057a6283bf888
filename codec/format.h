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

namespace yp {

inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::uint32_t kMaxDecodedSize = 0xFFFFFF;   // 24-bit size field
inline constexpr std::uint32_t kMaxStreamLength = 0xFFFFFF;  // 24-bit stream-length field
inline constexpr std::size_t kRingSize = 16384;
inline constexpr std::size_t kMaxReach = 4095;  // farthest non-zero distance
inline constexpr std::size_t kItemsPerGroup = 8;
inline constexpr std::size_t kMaxCopyLength = 128;
inline constexpr std::array<std::uint8_t, 16> kLengthTable = {3,  4,  5,  6,  7,  8,  9,  10,
                                                              11, 12, 14, 16, 24, 32, 64, 128};

}  // namespace yp
