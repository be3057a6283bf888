// SHA-256 (FIPS 180-4), for checking each file as the updater decodes it and for the hashes the
// packer prints and verifies.
//
// Portable: no platform headers, and no allocation except the string that ToHex returns, so the
// updater can hash straight out of the decoder's output without buffering a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace yp {

inline constexpr std::size_t kSha256BlockSize = 64;
inline constexpr std::size_t kSha256HashSize = 32;

using Sha256Hash = std::array<std::uint8_t, kSha256HashSize>;

// Incremental hashing: feed the message in pieces of any size, then take the hash. How the
// message is split never changes the hash. Messages may be up to 2^61 - 1 bytes long (the
// length is kept in 64 bits on every target, including 32-bit Windows).
class Sha256 {
 public:
  Sha256() { Reset(); }

  // Appends n bytes to the message. data may be null when n is 0. Whole blocks are hashed
  // straight from data; at most one partial block is copied and kept.
  void Update(const std::uint8_t* data, std::size_t n);
  void Update(std::span<const std::uint8_t> data) { Update(data.data(), data.size()); }

  // Returns the hash of everything fed since construction or the last Final, and starts over
  // on an empty message, so one object can hash file after file.
  Sha256Hash Final();

 private:
  void Reset();

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, kSha256BlockSize> pending_;  // bytes of the unfinished block
  std::size_t pending_size_;                            // always below kSha256BlockSize
  std::uint64_t length_;                                // message bytes fed so far
};

// The hash of a whole message held in memory.
Sha256Hash Sha256Of(std::span<const std::uint8_t> data);

// The hash as 64 lowercase hexadecimal digits, first byte first, as sha256sum prints it.
std::string ToHex(const Sha256Hash& hash);

}  // namespace yp
