// The YP format's definition written as plainly as possible, for the tests and fuzzers to hold
// the updater's decoder against: a zero-filled 16 KiB ring, one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace yp_test {

// The file that `payload` decodes to: as many bytes as its header's size field names, from
// groups of a flag byte and eight items. Bytes past the end of `payload` (the header's too) read
// as zeros, so the result is defined for any input; it is the file only where the updater's
// decoder calls the payload complete.
std::vector<std::uint8_t> ReferenceDecode(std::span<const std::uint8_t> payload);

// The 24-bit little-endian field at `at`, as the header holds its sizes.
std::uint32_t ReadU24(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace yp_test
