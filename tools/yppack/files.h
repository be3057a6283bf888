// The files yppack reads and writes, and its one kind of error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace yppack {

using Bytes = std::vector<std::uint8_t>;

// A failure to report: the message names the file and the cause.
class Failure : public std::runtime_error {
 public:
  Failure(const std::string& file, const std::string& cause)
      : std::runtime_error(file + ": " + cause) {}
};

// Reads the file at `path` whole. A file of more than `limit` bytes is refused with a Failure
// whose cause gives its size and then `limit_text`; of a pipe or device, at most limit + 1 bytes
// are read, so that an endless one ends the read too. The file lies in the result behind `before`
// bytes of room and ahead of `after`, which neither its size nor `limit` counts.
Bytes ReadFile(const std::string& path, std::size_t limit, const std::string& limit_text,
               std::size_t before = 0, std::size_t after = 0);

// Refuses `path` when it exists and is no regular file (a folder, device, pipe or link): the
// rename that writes an output would put a regular file in its place.
void CheckReplaceable(const std::string& path);

// Writes `data` to a temporary file in the folder of `path` and renames it over `path`. On any
// failure the temporary file is removed and `path` is left as it was.
void WriteFileAtomically(const std::string& path, const Bytes& data);

}  // namespace yppack
