/*
 * Computes SHA-256 digests incrementally and prints them as hex. Update sends whole blocks from
 * the caller's memory to Compress and keeps any tail in pending_, which the next Update or Final
 * completes. Final pads that tail, appends the message length, and writes the eight state words
 * out as the hash. Between calls pending_size_ stays below a full block, and both Update and Final
 * rely on that.
 */
#include "codec/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace yp {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// The message is big-endian whatever the host is; byte loads keep it so without a byte-order
// check, and compilers turn them into one load and a swap.
inline std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  // Each byte is widened to 32 unsigned bits before its shift; left alone it would promote to int,
  // and a byte of 0x80 or more shifted by 24 would reach the sign bit.
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
         std::uint32_t{p[3]};
}

inline void StoreBigEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// One round. The callers rotate the roles of the eight working variables instead of moving
// their values, so each round writes only d and h.
[[gnu::always_inline]] inline void Round(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                         std::uint32_t& d, std::uint32_t e, std::uint32_t f,
                                         std::uint32_t g, std::uint32_t& h, std::uint32_t kw) {
  // g ^ (e & (f ^ g)) takes each bit from f where e has a 1 and from g where e has a 0.
  h += (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + (g ^ (e & (f ^ g))) + kw;
  // This must come between the two updates of h: d takes the sum without the part computed from a,
  // b and c, which the next line adds to h alone.
  d += h;
  h += (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) | (c & (a | b)));
}

// Hashes `blocks` whole blocks from `data` into `state`. Taking many blocks per call keeps the
// state in registers across a long Update.
void Compress(std::array<std::uint32_t, 8>& state, const std::uint8_t* data, std::size_t blocks) {
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (; blocks > 0; --blocks, data += kSha256BlockSize) {
    std::array<std::uint32_t, 64> w;
    for (std::size_t t = 0; t < 16; ++t) w[t] = LoadBigEndian(data + 4 * t);
    // Expands the block's 16 words to the 64 that the rounds use. In s0 and s1 the last term is a
    // plain shift, not a rotation, and >> binds tighter than ^, so it applies to that term only.
    for (std::size_t t = 16; t < 64; ++t) {
      const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ w[t - 15] >> 3;
      const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ w[t - 2] >> 10;
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The rounds overwrite all eight variables, so the values from before the block are kept to be
    // added back after it.
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e, f0 = f, g0 = g, h0 = h;
    for (std::size_t t = 0; t < 64; t += 8) {
      // Each call shifts the arguments by one place, so after eight calls every variable has its
      // first role again. That is why the loop steps by 8 and the sums below can pair a with a0.
      Round(a, b, c, d, e, f, g, h, kRoundConstants[t + 0] + w[t + 0]);
      Round(h, a, b, c, d, e, f, g, kRoundConstants[t + 1] + w[t + 1]);
      Round(g, h, a, b, c, d, e, f, kRoundConstants[t + 2] + w[t + 2]);
      Round(f, g, h, a, b, c, d, e, kRoundConstants[t + 3] + w[t + 3]);
      Round(e, f, g, h, a, b, c, d, kRoundConstants[t + 4] + w[t + 4]);
      Round(d, e, f, g, h, a, b, c, kRoundConstants[t + 5] + w[t + 5]);
      Round(c, d, e, f, g, h, a, b, kRoundConstants[t + 6] + w[t + 6]);
      Round(b, c, d, e, f, g, h, a, kRoundConstants[t + 7] + w[t + 7]);
    }
    a += a0, b += b0, c += c0, d += d0, e += e0, f += f0, g += g0, h += h0;
  }
  state = {a, b, c, d, e, f, g, h};
}

}  // namespace

void Sha256::Reset() {
  state_ = kInitialState;
  pending_ = {};
  pending_size_ = 0;
  length_ = 0;
}

// For example, 100 bytes and then 60: the first call hashes 64 and keeps 36; the second takes 28
// to fill that block, hashes it, and keeps the other 32.
void Sha256::Update(const std::uint8_t* data, std::size_t n) {
  length_ += n;
  if (pending_size_ > 0) {
    const std::size_t take = std::min(n, kSha256BlockSize - pending_size_);
    // memcpy from a null pointer is undefined even for zero bytes.
    if (take > 0) std::memcpy(pending_.data() + pending_size_, data, take);
    pending_size_ += take;
    data += take;
    n -= take;
    // The input is used up here. Going on would set pending_size_ to the rest of zero bytes and
    // lose what is buffered.
    if (pending_size_ < kSha256BlockSize) return;
    Compress(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  const std::size_t whole = n / kSha256BlockSize;
  if (whole > 0) Compress(state_, data, whole);
  const std::size_t rest = n % kSha256BlockSize;
  if (rest > 0) std::memcpy(pending_.data(), data + whole * kSha256BlockSize, rest);
  pending_size_ = rest;
}

Sha256Hash Sha256::Final() {
  // Bits, not bytes, and always 64 of them: a count taken in size_t would wrap past 512 MiB on
  // 32-bit Windows.
  const std::uint64_t bits = length_ << 3;
  // There is always room for this byte, since Update leaves pending_size_ at 63 or less.
  pending_[pending_size_++] = 0x80;
  // The last 8 bytes of the final block hold the length. A tail of 55 bytes becomes 56 with the
  // marker and still fits; a tail of 56 becomes 57, so this block is zero-filled and hashed, and
  // the length goes into another.
  if (pending_size_ > kSha256BlockSize - 8) {
    std::memset(pending_.data() + pending_size_, 0, kSha256BlockSize - pending_size_);
    Compress(state_, pending_.data(), 1);
    pending_size_ = 0;
  }
  std::memset(pending_.data() + pending_size_, 0, kSha256BlockSize - 8 - pending_size_);
  StoreBigEndian(pending_.data() + kSha256BlockSize - 8, static_cast<std::uint32_t>(bits >> 32));
  StoreBigEndian(pending_.data() + kSha256BlockSize - 4, static_cast<std::uint32_t>(bits));
  Compress(state_, pending_.data(), 1);

  Sha256Hash hash;
  for (std::size_t i = 0; i < state_.size(); ++i) StoreBigEndian(hash.data() + 4 * i, state_[i]);
  // Comes after the hash is copied out, because it overwrites state_.
  Reset();
  return hash;
}

Sha256Hash Sha256Of(std::span<const std::uint8_t> data) {
  Sha256 hash;
  hash.Update(data);
  return hash.Final();
}

std::string ToHex(const Sha256Hash& hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(2 * hash.size(), '\0');
  for (std::size_t i = 0; i < hash.size(); ++i) {
    // The high half of the byte comes first, so 0xA7 gives "a7".
    hex[2 * i] = kDigits[hash[i] >> 4];
    hex[2 * i + 1] = kDigits[hash[i] & 0x0F];
  }
  return hex;
}

}  // namespace yp
