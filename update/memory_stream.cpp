/*
 * Grows the stream's vector, turning std::bad_alloc into the out-of-memory error shown to the
 * user.
 */
#include "update/memory_stream.h"

#include <new>

#include "update/texts.h"
#include "win32/error.h"

namespace update {

void MemoryStream::Reserve(std::size_t size) {
  try {
    bytes_.reserve(size);
  } catch (const std::bad_alloc&) {
    throw win32::UserFacingError(text::kOutOfMemory);
  }
}

// An insertion at the end that runs out of memory leaves the earlier bytes as they were.
void MemoryStream::Append(const std::uint8_t* src, std::size_t n) {
  try {
    bytes_.insert(bytes_.end(), src, src + n);
  } catch (const std::bad_alloc&) {
    throw win32::UserFacingError(text::kOutOfMemory);
  }
}

}  // namespace update
