/*
 * Turns a size and SHA-256 into one piece of ASCII text and back. The parser accepts a single
 * spelling of each value, refusing uppercase hex, leading zeros and a trailing newline.
 */
#include "codec/digest.h"

#include "codec/format.h"

namespace yp {
namespace {

constexpr std::size_t kMaxSizeDigits = 8;  // 16,777,215

std::optional<std::uint8_t> HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<Digest> ParseDigest(std::span<const std::uint8_t> bytes) {
  Digest digest;
  std::size_t at = 0;
  std::uint64_t size = 0;
  // Stops after eight digits, so size stays at most 99,999,999; a ninth digit then fails the test
  // for the space.
  while (at < bytes.size() && at < kMaxSizeDigits && bytes[at] >= '0' && bytes[at] <= '9') {
    size = size * 10 + (bytes[at] - '0');
    ++at;
  }
  // No digits, leading zeros (other than "0" itself) or too many: not what the build writes.
  if (at == 0 || (at > 1 && bytes[0] == '0') || size > kMaxDecodedSize) return std::nullopt;
  // The exact length (71 bytes for a six-digit size) is tested first, which keeps bytes[at] and
  // every pair read below inside the span.
  if (bytes.size() != at + 1 + 2 * digest.sha256.size() || bytes[at] != ' ') return std::nullopt;
  ++at;
  for (std::uint8_t& byte : digest.sha256) {
    const auto high = HexValue(bytes[at]);
    const auto low = HexValue(bytes[at + 1]);
    if (!high || !low) return std::nullopt;
    byte = static_cast<std::uint8_t>(*high << 4 | *low);
    at += 2;
  }
  // Loses nothing: size was held to 24 bits above.
  digest.size = static_cast<std::uint32_t>(size);
  return digest;
}

std::string FormatDigest(const Digest& digest) {
  return std::to_string(digest.size) + ' ' + ToHex(digest.sha256);
}

}  // namespace yp
