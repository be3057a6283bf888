// The record the build keeps beside each payload, so that a damaged payload is never written as
// a game file: the decoded file's size and SHA-256, as ASCII "<size in decimal> <64 lowercase
// hex digits>" and nothing else. The build writes it (cmake/write_digest.cmake); the updater
// checks each file it decodes against it, and yppack verify checks a built updater.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codec/sha256.h"

namespace yp {

struct DigestRecord {
  std::uint32_t size = 0;
  Digest sha256{};
  bool operator==(const DigestRecord&) const = default;
};

// The record in `bytes`, or nothing unless they are exactly one well-formed record of a size the
// format can hold: a damaged record is never trusted.
std::optional<DigestRecord> ParseDigestRecord(std::span<const std::uint8_t> bytes);

std::string FormatDigestRecord(const DigestRecord& record);

}  // namespace yp
