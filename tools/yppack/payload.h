// Reading payloads in the tool: the updater's decoding, and the stricter check that a file is a
// payload exactly as the packer writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "tools/yppack/files.h"

namespace yppack {

// Decodes `payload` as the updater does, whatever its signature and stream-length field hold,
// into `out`; false when it is truncated (then `out` is not the file). `progress`, when set, is
// told the bytes decoded so far and the decoded size.
bool Decode(std::span<const std::uint8_t> payload, Bytes& out,
            const std::function<void(std::size_t done, std::size_t total)>& progress = {});

// Whether `payload` decodes as the updater decodes it, completely, to exactly `expected`. Keeps
// none of what it decodes: compared as it comes, it costs no memory of the file's size.
bool DecodesTo(std::span<const std::uint8_t> payload, std::span<const std::uint8_t> expected);

// A name of the payload list (ASCII) as a narrow string.
std::string AsciiName(const wchar_t* name);

// Why `payload` is not exactly what the packer writes: shorter than a header, a signature other
// than "YP", a stream-length field other than the number of bytes after the header, or a stream
// that does not end with the group that completes the file. Nothing when it is.
std::optional<std::string> NotAsPacked(std::span<const std::uint8_t> payload);

}  // namespace yppack
