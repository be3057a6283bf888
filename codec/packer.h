// The YP packer: writes the smallest payload that the format allows for a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "codec/match_finder.h"

namespace yp {

// The file cannot be held by a payload.
class PackError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Returns the whole payload (header and stream). No other payload of the same file is shorter:
// the parse is an exact optimum over every literal and copy the format can code. The result
// depends on nothing but `data`, not on `threads`, the most threads the work may use (by default
// one per processor). `progress`, when set, is told now and then how much of the work is done.
// Throws PackError when the file is over 16,777,215 bytes or its stream would be.
std::vector<std::uint8_t> Pack(
    std::span<const std::uint8_t> data,
    const std::function<void(std::size_t done, std::size_t total)>& progress = {},
    std::size_t threads = std::thread::hardware_concurrency());

// The same for the file where it lies, between the room the search needs (which it writes over):
// without the copy that the other takes, a pass over the file and a page fault per 4 KiB of it.
std::vector<std::uint8_t> Pack(
    FramedFile file, const std::function<void(std::size_t done, std::size_t total)>& progress = {},
    std::size_t threads = std::thread::hardware_concurrency());

}  // namespace yp
