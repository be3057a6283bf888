// The digest the build keeps beside each payload (resource <name>_DIGEST), so that a damaged
// payload is never written as a game file: the decoded file's size and SHA-256, as ASCII "<size
// in decimal> <64 lowercase hex digits>" and nothing else. The build writes it
// (cmake/write_digest.cmake); the updater checks each file it decodes against it, and yppack
// verify checks a built updater. The update's journal holds the same text for each file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codec/sha256.h"

namespace yp {

struct Digest {
  std::uint32_t size = 0;
  Sha256Hash sha256{};
  bool operator==(const Digest&) const = default;
};

// The digest in `bytes`, or nothing unless they are exactly one well-formed digest of a size the
// format can hold: a damaged digest is never trusted.
std::optional<Digest> ParseDigest(std::span<const std::uint8_t> bytes);

std::string FormatDigest(const Digest& digest);

}  // namespace yp
